# local $[ is scoped to its block at compile time, also inside string evals
no warnings;
my @a = (10, 20, 30);
{ local $[ = 1; print "in block: $a[1] $#a\n"; }
print "after block: $a[1] $#a\n";
eval q{ local $[; print "eval: $a[0]\n"; 1 } or print "error: $@";
eval "1;";
eval q{ local $[ = 2; print "eval base 2: $a[2]\n"; 1 } or print "error: $@";
print "outside: $a[2]\n";
