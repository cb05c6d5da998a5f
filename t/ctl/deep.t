#!zarn -w
# deep recursion runs without growing the C stack; the warning comes once per climb past 100
our $depth = 0;
sub down { $depth++; down() if $depth < 100000; 1 }
down();
print "$depth\n";
$depth = 0;
our $limit = 99;
down_to();
sub down_to { $depth++; down_to() if $depth < $limit; 1 }
print "99 levels: $depth\n";
# a die at the bottom unwinds every level back to the eval
$depth = 0;
sub sink { my $here = $depth; $depth++; die "bottom $here\n" if $depth >= 100000; sink() }
eval { sink() };
print "caught $@";
sub count_down { my $n = shift; return $n <= 0 ? 0 : 1 + count_down($n - 1) }
print count_down(50000), "\n";
