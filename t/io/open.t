use strict; use warnings;
my $f = "/tmp/zarn-io-open-$$";
open(my $fh, ">", $f) or die "open: $!";
print $fh "one\ntwo\n";
close $fh or die;
open($fh, ">>", $f) or die; print $fh "three\n"; close $fh;
open($fh, "<", $f) or die; my @l = <$fh>; close $fh;
print scalar(@l), " lines: @l";
open(FH, "<$f") or die; while (<FH>) { chomp; print "$.:$_\n" } print "eof:", (eof(FH)?1:0), "\n"; close FH;
open($fh, "+<", $f) or die; my $x = <$fh>; seek($fh,0,0); print $fh "ONE\n"; close $fh;
open($fh, $f) or die; print <$fh>; close $fh;
open($fh, "+>", $f) or die; print $fh "new\n"; seek($fh,0,0); print "rw:", scalar(<$fh>); close $fh;
my $s = "";
open(my $p, "-|", "echo", "hi there") or die "pipe: $!"; print "pipe: ", <$p>; close $p; print "st=$?\n";
open($p, "sh -c 'exit 3' |") or die; my @z = <$p>; close $p; print "st=", $?>>8, "\n";
open($p, "| cat") or die; print $p "to cat\n"; close $p;
open($p, "|-", "cat") or die; print $p "to cat2\n"; close $p;
open(my $d, ">&", \*STDOUT) or die "dup: $!"; print $d "dup\n"; close $d;
open($d, ">&STDOUT") or die; print $d "dup2\n"; close $d;
open($d, "<&=", 0) or die "fdopen: $!"; print "fd=", fileno($d), "\n";
unlink $f;
# failures
print "missing: ", (open(my $n, "<", "/tmp/zarn-io-none-$$/x") ? "opened" : "$!"), "\n";
eval { open(my $b, "<>", $f) }; print "bad mode: $@";
{ use warnings; print "no cmd: ", (open(my $b, "|") ? "opened" : "failed"), "\n"; }
print "bidi: ", (open(my $b2, "| cat |") ? "opened" : "failed"), "\n";
print "exec failure: ", (open($p, "-|", "/nonexistent/zarn-nocmd") ? "opened" : "$!"), "\n";
# close waits for the child: signal and forked-child statuses
open($p, 'kill -TERM $$ |') or die; my @none = <$p>; print "close: ", (close($p) ? "true" : "false"), " sig=", $? & 127, "\n";
my $pid = open($p, "-|");
die "fork: $!" unless defined $pid;
if (!$pid) { print "from child\n"; exit 5 }
print "forked: ", <$p>; close $p; print "child exit=", $? >> 8, "\n";
$pid = open($p, "|-") // die;
if (!$pid) { while (<STDIN>) { print "child got $_" } exit 0 }
print $p "via |-\n"; close $p; print "st=$?\n";
