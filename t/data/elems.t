our %h = (a => 1, b => 2, c => 3);
my $sum = 0;
$sum += $_ for values %h;
my $klen = 0;
$klen += length($_) for keys %h;
print $sum, " ", $klen, " ", scalar(keys %h), "\n";
print exists $h{a} ? 1 : 0, exists $h{z} ? 1 : 0, "\n";
my $d = delete $h{a};
print $d, " ", exists $h{a} ? 1 : 0, " ", scalar(keys %h), "\n";
my $last = delete @h{'b', 'c'};
print $last, " ", scalar(keys %h), "\n";
my %one = (only => 'v');
while (my ($k, $v) = each %one) { print $k, "=", $v, "\n" }
my @e = (10, 20);
while (my ($i, $v) = each @e) { print $i, ":", $v, "\n" }
my ($i) = each @e;
print $i, "\n";
my @a = (1, 2, 3);
print $a[-1], " ", $a[$#a], " ", $#a, " ", scalar(@a), "\n";
$#a = 0;
print scalar(@a), "\n";
$a[5] = 6;
print scalar(@a), " ", defined $a[3] ? "def" : "undef", " ", exists $a[3] ? "e" : "ne", " ", exists $a[5] ? "e" : "ne", "\n";
my @n;
print defined $n[-1] ? "def" : "undef", "\n";
eval { $n[-1] = 1 };
print $@;
sub noop { 1 }
my %g;
noop($g{new});
print exists $g{new} ? "created" : "not created", "\n";
sub setit { $_[0] = 5 }
setit($g{set});
print $g{set}, "\n";
my $count = keys %g;
print $count, "\n";
