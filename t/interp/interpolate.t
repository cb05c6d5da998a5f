my @a = (1, 2); my $x = "w";
print "<$x> <@a> <${x}y> <\U$x\Ex> <\u\LABC\E> [\x41\101\t]\n";
{ local $" = "-"; print "@a[0, 1] @{[ 1+1 ]}\n"; }
my @e = ();
print "[@e] [$x$x] [$x.$x]\n";
