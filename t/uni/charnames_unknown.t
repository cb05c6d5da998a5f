# an unknown name stops the compilation at the string that used it
use charnames ":full";
my $x = "\N{NO SUCH}";
print "ran\n";
