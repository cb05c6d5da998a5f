# Float results of a call that land in the calling op's target, after the
# op reading them cached an integer for an integral one (1.0): each later
# result must still be the float it is, in every shape of consumer.
my $v = [3, 1, 2];
sub half { my $x = shift; return $x / 2 }
sub recip { my ($i, $j) = @_; return 1.0 / ($i + $j + 1) }
my $s = 0;
for my $i (0 .. 2) { for my $j (0 .. 2) { $s += recip($i, $j) * $v->[$j] } }
printf "%.12f\n", $s;
my @r;
for my $n (2, 3, 4, 5, 7, 8) { push @r, half($n) * $v->[0], half($n) + $v->[1], half($n) / $v->[2] }
print "@r\n";
my ($p, $q) = (0, 0);
for my $n (2, 3, 2, 5) { $p += half($n) * $v->[0]; $q .= half($n) . "," }
print "$p $q\n";
# a callee taking such a result from its @_
sub look { my $y = shift() * $v->[0]; return $y + $_[0] }
print join(" ", map { look(half($_), 0.25) } 2, 3, 4, 6, 9), "\n";
