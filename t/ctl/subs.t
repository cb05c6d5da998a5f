# calls, @_ aliasing, &name; forms, returns by context, recursion
sub fact { my $n = shift; $n <= 1 ? 1 : $n * fact($n - 1) }
print fact(10), "\n";
sub set_first { $_[0] = "changed" }
my $v = "orig";
set_first($v);
print "$v\n";
sub count { scalar(@_) }
sub pass_on { &count }
print pass_on(1, 2, 3), "\n";
sub empty_args { &count() }
print empty_args(1, 2), "\n";
sub drop { shift }
sub shift_it { &drop; scalar(@_) }
print shift_it(1, 2, 3), "\n";
sub list { return (4, 5, 6) }
my @l = list();
my $last = list();
print "@l $last\n";
sub rec { my $d = shift; my $x = "v$d"; return $d ? rec($d - 1) . $x : $x }
print rec(3), "\n";
my $name = "fact";
print &$name(4), "\n";
my $code = \&fact;
print $code->(5), "\n";
sub noreturn { my @a = (7, 8); @a }
my $n = noreturn();
print "array in scalar context: $n\n";
