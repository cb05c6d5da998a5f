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
