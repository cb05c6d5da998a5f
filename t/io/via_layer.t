# layers served by package methods: lookup by name, the lower handle,
# fallbacks of missing methods, numbers passed and returned, the cache
use strict;
my $d = "/tmp/zarn-io-via-$$";
mkdir $d or die "$d: $!";
my $v = "$d/v.txt";
open(my $f, ">", $v) or die; print $f "ab\ncd\n"; close $f;

{ package ZarnIO::via::Upper;
  sub PUSHED { print "PUSHED by $_[0] mode $_[1]\n"; bless {}, $_[0] }
  sub FILL { my $l = readline($_[1]); defined $l ? uc $l : undef }
  sub READ { die "READ is never called when FILL exists" } }
open(my $h, "<:via(Upper)", $v) or die "open: $!";
print <$h>;
print "eof: ", (eof($h) ? 1 : 0), "\n";
binmode($h);
print "after binmode: ", join(",", ZarnIO::get_layers($h)), "\n";
close $h;

# found under its own name; WRITE writes through the lower handle
{ package Rot;
  sub PUSHED { bless {}, $_[0] }
  sub WRITE { my ($o, $b, $fh) = @_; (my $t = $b) =~ tr/a-z/n-za-m/; print $fh $t; length $b } }
my $r = "$d/r.txt";
open(my $w, ">:via(Rot)", $r) or die; print $w "hello\n"; close $w;
open(my $in, "<", $r) or die; print "rot: ", <$in>; close $in;

# a handle open for reading only never calls WRITE
{ package Spy; our @calls;
  sub PUSHED { bless {}, $_[0] } sub FILL { undef }
  sub WRITE { push @calls, "WRITE"; length $_[1] }
  sub SEEK { push @calls, "SEEK $_[1] $_[2]"; 0 }
  sub TELL { 1e10 } }
open($h, "<:via(Spy)", $v) or die;
{ no warnings; print "write on reader: ", (print $h "x") ? "true" : "false", "\n"; }
seek($h, 2**40, 1);
print "tell: ", tell($h), "\n";
print "calls: @Spy::calls\n";
print "FILL undef: ", (defined(readline($h)) ? "line" : "eof"), "\n";
close $h;

# methods are looked up once per handle
{ package Late; sub PUSHED { bless {}, $_[0] } sub FILL { undef } }
open($h, "<:via(Late)", $v) or die;
print "tell before: ", tell($h), "\n";
{ no warnings; *Late::TELL = sub { 42 }; }
print "tell after defining: ", tell($h), "\n";
open(my $h2, "<:via(Late)", $v) or die;
print "new handle: ", tell($h2), "\n";
close $h; close $h2;

# READ results are bounded by the request and the scalar it filled;
# a negative one is an error
{ package Big; our $ret = 1000;
  sub PUSHED { bless {}, $_[0] } sub READ { $_[1] = "x" x 10; $ret } }
open($h, "<:via(Big)", $v) or die;
my $n = read($h, my $b, 4); print "big: $n $b\n";
$n = read($h, $b, 20); print "short scalar: $n $b\n";
$Big::ret = -5;
$n = read($h, $b, 4); print "negative: ", (defined $n ? $n : "undef"), "\n";
close $h;

# pushed onto an open handle; an OPEN method in place of the lower layers;
# dup through GETARG
open($h, "<", $v) or die;
binmode($h, ":via(Upper)") or die "binmode: $!";
print "binmode push: ", join(",", ZarnIO::get_layers($h)), " ", scalar(<$h>);
close $h;
{ package Opener;
  sub PUSHED { bless {}, $_[0] }
  sub OPEN { my ($o, $path, $fh) = @_; $o->{data} = "opened $path " . (defined $fh ? "over" : "alone") . "\n"; 1 }
  sub FILL { delete $_[0]{data} } }
open($h, "<:via(Opener)", "no/such/file") or die "OPEN: $!";
print "OPEN: ", <$h>, "fileno: ", fileno($h), "\n";
close $h;
{ package Twin; sub PUSHED { bless {}, $_[0] } sub GETARG { "Twin" } sub FILL { readline($_[1]) } }
open($h, "<:via(Twin)", $v) or die;
open(my $t, "<&", $h) or die "dup: $!";
print "dup: ", join(",", ZarnIO::get_layers($t)), " ", scalar(<$t>);
close $t; close $h;
open($h, "<:via(Upper)", $v) or die;
print "dup without GETARG: ", (open($t, "<&", $h) ? "opened" : "fail $!"), "\n";
close $h;

# failures to push
{ package NoPush; sub FILL { undef } }
{ package Refuse; sub PUSHED { -1 } }
$SIG{__WARN__} = sub { print "warn: $_[0]" };
for my $spec (qw(via(NoSuch) via via(NoPush) via(Refuse))) {
    local $! = 0;
    my $ok = do { use warnings; open(my $x, "<:$spec", $v) };
    print "$spec: ", ($ok ? "opened" : "fail $!"), "\n";
}
{ no warnings; my $ok = open(my $x, "<:via(NoSuch)", $v); print "quiet: ", ($ok ? "opened" : "fail"), "\n"; }

# a WRITE that dies under a character layer: the text converted for it
# goes with the die, and the handle goes on
{
    package DiesOnBad;
    sub PUSHED { bless {}, $_[0] }
    sub WRITE { die "write refused\n" if $_[1] =~ /bad/; print STDOUT "wrote [$_[1]]\n"; length $_[1] }
}
open(my $w, ">:via(DiesOnBad)", $v) or die "open: $!";
binmode $w, ":utf8";
for my $s ("ok caf\xe9", "bad caf\xe9", "again \xe9") {
    my $r = eval { print $w $s; 1 };
    print $r ? "printed\n" : "died: $@";
}
close $w;

unlink $v, $r; rmdir $d;
