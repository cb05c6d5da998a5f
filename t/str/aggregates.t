# chop and chomp of arrays and hashes, list repetition into arrays
my @a = ("ab\n", "cd\n", "e");
print chomp(@a), " [@a]\n";
my @b = ("ab", "cd");
print chop(@b), " [@b]\n";
my %h = (k => "v\n", j => "w\n");
print chomp(%h), " $h{k}$h{j}\n";
my @r = (1, 2) x 2;
print scalar(@r), " @r\n";
my @z = (1, 2) x 0;
print scalar(@z), "\n";
my $last = (1, 2) x 3;
print "$last\n";
