my @a = (4, 5, 6);
sub ret_list { return @a }
sub ret_slice { return @a[0, 1] }
sub ret_hash_slice { my %h = (x => 1, y => 2); return @h{'x', 'y'} }
my $n = ret_list();
my $s = ret_slice();
my $hs = ret_hash_slice();
my ($first) = ret_list();
print $n, " ", $s, " ", $hs, " ", $first, "\n";
my $count = @a;
my ($f) = @a;
my $last = (7, 8, 9);
print $count, " ", $f, " ", $last, "\n";
my $r = reverse("ab", "cd");
my @r = reverse("ab", "cd");
print $r, " ", "@r", "\n";
my %h = (a => 1);
my $k = keys %h;
my $e = each %h;
print $k, " ", $e, "\n";
my $got = (my ($p, $q) = (1, 2, 3));
print $got, "\n";
if ((my @none) = ()) { print "true\n" } else { print "false\n" }
my @refs = \(@a);
my $ref = \(@a);
print scalar(@refs), " ", ref($ref), "\n";
