# the in-memory layer: modes, seeks, holes, read-only strings, UTF-8 bytes,
# magic, dup, and line reading straight from the string
use strict;
use warnings;
use Errno ();
$SIG{__WARN__} = sub { print "warn: $_[0]" };
sub show { my $s = shift; (my $v = $s) =~ s/\0/\\0/g; $v }

my $s = "abc";
open(my $fh, "<", \$s) or die;
my $n = read($fh, my $buf, 10);
print "read: $n [$buf] eof=", (eof($fh) ? 1 : 0), " again=", read($fh, $buf, 1), "\n";

open($fh, ">", \$s) or die;
print "w empties at once: [", $s, "] len ", length $s, "\n";
close $fh;

my $e = "";
open($fh, "+>", \$e) or die;
seek($fh, 5, 0);
print "seek alone: len ", length $e, "\n";
print $fh "x";
print "hole: ", show($e), " len ", length $e, "\n";
close $fh;

$s = "abc";
open($fh, "+<", \$s) or die;
seek($fh, -1, 2); print "tell after seek end-1: ", tell($fh), "\n";
print "bad seek: ", (seek($fh, -1, 0) ? "ok" : "failed"), " tell ", tell($fh), "\n";
print $fh "Z"; close $fh;
print "overwrite: $s\n";

$s = "abc";
open($fh, ">>", \$s) or die;
seek($fh, 0, 0); print $fh "d"; close $fh;
print "append after seek: $s\n";

my $u;
open($fh, ">", \$u) or die; print $fh "now"; close $fh;
print "undef becomes: ", (defined $u ? $u : "undef"), "\n";

open($fh, "<", \"literal") or die; print "read-only read: ", scalar(<$fh>), "\n";
print "read-only write: ", (open($fh, ">", \"literal") ? "opened" : "failed: " . ($! == Errno::EINVAL() ? "EINVAL" : $!)), "\n";

my $w = "\x{e9}"; utf8::upgrade($w);
open($fh, "<", \$w) or die; binmode $fh; my $bytes = join " ", map { sprintf "%02x", ord } split //, do { local $/; <$fh> };
print "utf8 bytes: $bytes\n";

close $fh;
my $text = "one\ntwo\n\nthree";
open($fh, "<", \$text) or die;
my @lines = <$fh>;
print "lines: ", scalar(@lines), " last [$lines[-1]] \$.=$.\n";
open($fh, "<", \$text) or die; { local $/ = ""; my @p = <$fh>; print "paragraphs: ", scalar(@p), "\n"; }
open($fh, "<", \$text) or die; { local $/ = \4; my @r = <$fh>; print "records: ", join("|", map { (my $x = $_) =~ s/\n/\\n/g; $x } @r), "\n"; }

my $log = "";
open(my $out, ">", \$log) or die;
my $old = select $out; $| = 1; print "via select\n"; printf "%03d\n", 7; select $old;
open(my $dup, ">&", $out) or die "dup: $!";
print $dup "via dup\n"; close $dup; close $out;   # a dup writes to a copy
(my $flat = $log) =~ s/\n/|/g; print "log: $flat\n";

{ package Up; sub TIESCALAR { bless [""], shift } sub FETCH { $_[0][0] } sub STORE { $_[0][0] = uc $_[1] } }
tie my $t, "Up";
open($fh, ">", \$t) or die; print $fh "quiet"; close $fh;
print "tied: $t\n";

# a seek far past the end only moves the position; the write there fills
# the gap
my $far = "";
open($fh, "+<", \$far) or die;
print "far seek: ", (seek($fh, 2**31, 0) ? "ok" : "failed"), " tell ", tell($fh), " len ", length($far), "\n";
seek($fh, 3, 0); print $fh "y"; close $fh;
print "write after far seek: ", show($far), "\n";
my $cut = "abcdef";
open($fh, "+<", \$cut) or die; seek($fh, 6, 0); $cut = "ab"; print $fh "Z"; close $fh;
print "hole after shortening: ", show($cut), "\n";

# r+ over a read-only value: refused like a handle that cannot write
my $ro = "abc"; Internals::SvREADONLY($ro, 1);
open($fh, "+<", \$ro) or die;
$! = 0; my $r = print $fh "X";
print "r+ read-only: ", ($r ? "wrote" : "refused"), " ", ($! == Errno::EBADF() ? "EBADF" : "other"), " $ro\n";
