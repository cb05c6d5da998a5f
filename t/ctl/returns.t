# return from deep inside loops, lexicals surviving recursive returns,
# dies unwinding loops and subs back to the eval
sub find { for my $i (1 .. 5) { for my $j (1 .. 5) { return "$i$j" if $i * $j == 6 } } "none" }
print find(), " ", find(), "\n";
our $d = 0;
sub rec { my $x = "v" . $d; $d++; my $in = $d < 4 ? rec() : ""; return $in . $x }
print rec(), "\n";
for my $i (1 .. 3) { eval { die "x\n" if $i == 2; print $i }; print "[", ($@ ? "died" : ""), "]" }
print "\n";
my $n = 0;
sub more { $n++ < 3 }
while (more()) { print $n }
print "\n";
sub inner { die "deep\n" }
sub mid { for my $i (1 .. 2) { inner() } }
eval { mid() };
print "caught $@";
for my $k (1 .. 2) { print $k }
print "\n";
sub early { return; 5 }
my $e = early();
print defined($e) ? "defined\n" : "bare return is undef\n";
sub nothing { }
my $z = nothing();
print defined($z) ? "defined\n" : "empty body is undef\n";
