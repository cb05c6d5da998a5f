#!zarn -w
use strict;
# the walk over @ARGV under -n, -p, -a/-F, -l and -0, run in child
# interpreters over scratch files
my $d = "/tmp/zarn-argv-$$";
mkdir $d or die;
chdir $d or die;
sub put { my ($n, $t) = @_; open(my $fh, ">", $n) or die "$n: $!"; print $fh $t; close $fh }
put("a", "ax 1\nbb 2\n");
put("b", "cx 3\n");
put("c", "p1\n\np2a\np2b\n\n\np3\n");
put("sp ace", "spaced\n");
$| = 1;
sub run { print "-- $_[0] $_[1]\n"; system($^X, @_) == 0 or print "status $?\n" }

run("-ne", 'print "$ARGV:$.:$_" if /x/', "a", "b", "-", "a");
run("-ne", 'print "$ARGV $.\n" if eof', "a", "b");
run("-ne", 'print "last $.\n" if eof()', "a", "b");
run("-ne", 'print "$.:$_"; close ARGV if eof', "a", "nosuch", "b");
run("-pe", 's/x/y/', "a", "sp ace");
run("-lane", 'print $F[1]', "a", "b");
run("-F:", "-lane", 'print scalar(@F), " $F[0]"', "a");
run("-00", "-ne", 'print "<$_>"', "c");
run("-0777", "-ne", q{print length, "\n"}, "a");
chdir "/";
system("rm", "-rf", $d);
