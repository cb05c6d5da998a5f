# a package loop variable gets its old value back after the loop
our $i = "keep";
for $i (1 .. 3) { print $i }
print " $i\n";
sub show { print $i }
for $i (7 .. 8) { show() }
print "\n";
