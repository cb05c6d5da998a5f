# in-memory handles on scalars
my $s = "";
open(my $m, ">", \$s) or die "open: $!";
print $m "line 1\n"; printf $m "%s\n", "line 2"; close $m;
print "s=$s";
open($m, ">>", \$s) or die; print $m "line 3\n"; close $m;
open($m, "<", \$s) or die; my @l = <$m>; close $m;
print scalar(@l), " lines, last $l[-1]";
print "no stray file: ", (grep { /^SCALAR\(/ } glob("*")) ? "no" : "yes", "\n";
