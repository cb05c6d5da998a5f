# unbuffered and positioned handle I/O
use strict;
use warnings;

sub O_RDONLY () { 0 }
sub O_WRONLY () { 1 }
sub O_RDWR   () { 2 }
sub O_CREAT  () { 64 }
sub O_TRUNC  () { 512 }
sub O_EXCL   () { 128 }

my $f = "/tmp/sysio-$$.tmp";
unlink $f;
sub show { my ($what, $v) = @_; print "$what: ", defined $v ? "[$v]" : "undef", "\n" }
sub hexs { join " ", map { sprintf "%02x", $_ } unpack "C*", $_[0] }

# sysopen with flags and permissions
show("create", sysopen(my $w, $f, O_WRONLY | O_CREAT | O_TRUNC, 0600));
printf "mode %o\n", (stat $f)[2] & 0777;
show("excl", sysopen(my $x, $f, O_WRONLY | O_CREAT | O_EXCL));
print "excl: $!\n";

# syswrite lengths and offsets
show("whole", syswrite($w, "hello"));
show("len 100 off 2", syswrite($w, "abcde", 100, 2));
show("off -2", syswrite($w, "abcde", 1, -2));
show("len 0", syswrite($w, "abcde", 0));
for my $case ([6, "off 6"], [-6, "off -6"]) {
    eval { syswrite($w, "abcde", 1, $case->[0]) };
    print "$case->[1]: $@";
}
eval { syswrite($w, "abcde", -1) };
print "negative: $@";
eval { syswrite($w, "\x{263a}") };
print "wide: $@";
{
    use bytes;
    show("wide under bytes", syswrite($w, "\x{263a}"));
}
close $w;

# sysread lengths and offsets
sysopen(my $r, $f, O_RDONLY) or die "sysopen: $!";
my $buf;
show("read 3", sysread($r, $buf, 3));
show("buf", $buf);
$buf = "";
show("read at 5", sysread($r, $buf, 2, 5));
print "padded: ", hexs($buf), "\n";
$buf = "12345";
show("read at -3", sysread($r, $buf, 2, -3));
show("buf", $buf);
eval { sysread($r, $buf, 2, -6) };
print "before start: $@";
eval { sysread($r, $buf, -1) };
print "negative: $@";
# sizes that would wrap the 32-bit address space are refused, not cut short
eval { sysread($r, $buf, 2**31 - 1) };
print "huge length: $@";
eval { sysread($r, $buf, 16, 2**31 - 8) };
print "huge offset: $@";
$buf = "keep";
show("at end", sysread($r, $buf, 10, 4));
show("buf", $buf);
show("at eof", sysread($r, $buf, 10, 2));
show("buf", $buf);

# sysseek and seek positions
show("sysseek 0", sysseek($r, 0, 0));
show("sysseek 4", sysseek($r, 4, 0));
show("sysseek cur", sysseek($r, 0, 1));
show("sysseek 2**33", sysseek($r, 2**33, 0));
show("sysseek -1", sysseek($r, -1, 0));
close $r;

# read through the layers, tell, seek and eof
open(my $in, "<", $f) or die;
show("read 4", read($in, $buf, 4));
show("tell", tell($in));
show("seek", seek($in, 1, 0));
show("read 2 at 1", read($in, $buf, 2, 1));
show("buf", $buf);
show("eof", eof($in) ? 1 : 0);
{ local $/; my $rest = <$in>; }
show("eof at end", eof($in) ? 1 : 0);
show("eof last read", (eof) ? 1 : 0);
show("read at end", read($in, $buf, 4));
seek($in, 2**33, 0);
show("tell beyond 4G", tell($in));
close $in;

# a position past 4 GB survives a write and a read back (a sparse file)
open(my $far_fh, "+<", $f) or die;
my $far = 2**32 + 5;
show("sysseek far", sysseek($far_fh, $far, 0));
syswrite($far_fh, "Z");
print "size ", -s $f, "\n";
show("sysseek back", sysseek($far_fh, -1, 1));
show("sysread far", sysread($far_fh, $buf, 1));
show("buf", $buf);
show("position", sysseek($far_fh, 0, 1));
truncate($far_fh, 9) or die "truncate: $!";
close $far_fh;

# read counts characters on a UTF-8 handle
open(my $u, ">:utf8", $f) or die;
print $u "a\x{263a}b\x{1F600}c";
close $u;
open($u, "<:utf8", $f) or die;
show("utf8 read 3", read($u, $buf, 3));
print "chars ", length($buf), " first ", sprintf("%x", ord substr($buf, 1, 1)), "\n";
show("utf8 read rest", read($u, $buf, 10, 3));
print "chars ", length($buf), " last ", sprintf("%x", ord substr($buf, 3, 1)), "\n";
close $u;
open($u, "<:utf8", $f) or die;
$buf = "\x{100}";
show("utf8 sysread 3 at 1", sysread($u, $buf, 3, 1));
print "chars ", join(" ", map { sprintf "%x", ord } split //, $buf), "\n";
close $u;
# bytes read into text become characters of their own
open($u, "<", $f) or die;
$buf = "\x{100}";
show("bytes into text", sysread($u, $buf, 2, 1));
print "chars ", join(" ", map { sprintf "%x", ord } split //, $buf), "\n";
close $u;

# truncate by handle flushes pending output first; by name too
open(my $t, ">", $f) or die;
print $t "0123456789";
show("truncate fh", truncate($t, 4));
print $t "";
close $t;
print "size ", -s $f, "\n";
show("truncate name", truncate($f, 2));
print "size ", -s $f, "\n";
show("truncate missing", truncate("no/such/file", 0));
# the other ways to name a handle
open(TR, "+<", $f) or die;
show("bareword", truncate(TR, 1));
print "size ", -s $f, "\n";
show("glob ref", truncate(\*TR, 0));
show("io ref", truncate(*TR{IO}, 0));
close TR;
show("closed handle", truncate(TR, 0));

# fcntl and ioctl
open(my $h, "<", $f) or die;
my $flags = fcntl($h, 1, 0);    # F_GETFD
print "getfd ", ($flags ? "true" : "false"), " ", $flags + 0, "\n";
show("bad fcntl", fcntl($h, 9999, 0));
my $ibuf;
ioctl($h, 0x541B, $ibuf);      # FIONREAD
print "ioctl buffer ", length($ibuf), "\n";
# a request that says it writes 512 bytes gets room for them
my $big;
show("sized request", ioctl($h, 0x82007801, $big));
print "sized buffer ", length($big), "\n";

# flock over record locks
open(my $lk, "+<", $f) or die;
show("lock ex", flock($lk, 2 | 4));
show("unlock", flock($lk, 8));
show("bad op", flock($lk, 64));
close $lk;

# closed and unopened handles
{
    my @w;
    local $SIG{__WARN__} = sub { push @w, $_[0] };
    close $h;
    show("sysread closed", sysread($h, $buf, 1));
    show("syswrite closed", syswrite($h, "x"));
    show("flock closed", flock($h, 8));
    show("tell closed", tell($h));
    open(my $ro, "<", $f) or die;
    show("syswrite read-only", syswrite($ro, "x"));
    print "errno: $!\n";
    close $ro;
    open(my $wo, ">", $f) or die;
    show("read write-only", read($wo, $buf, 1));
    show("sysread write-only", sysread($wo, $buf, 1));
    close $wo;
    print "warn: $_" for @w;
}
unlink $f;
