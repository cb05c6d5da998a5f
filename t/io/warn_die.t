use warnings;
$SIG{__WARN__} = sub { print "W: $_[0]" };
my $f = "/tmp/zarn-io-wd-$$";
open(my $o, ">", $f) or die; print $o "x\n"; close $o;
warn "plain\n"; warn "noline"; 
open($o, "<", $f); <$o>; warn "after read";
eval { die "inner\n" }; warn;
$@ = ""; eval { die }; print "died: $@";
{ local $/ = \2; open($o, "<", $f); <$o>; warn "records"; }
eval { eval { die "first\n" }; die }; print "propagated: $@";
eval { die { code => 7 } }; print "ref: $@->{code}\n";
unlink $f;
