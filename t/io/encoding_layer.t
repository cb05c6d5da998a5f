# the encoding layer: decoding and encoding through encoding objects,
# partial characters across fills and writes, positions, CHECK values,
# renewed objects per stream, and objects that want whole lines
use strict;
my $d = "/tmp/zarn-io-enc-$$";
mkdir $d or die "$d: $!";
sub put { my ($name, $bytes) = @_; open(my $o, ">:raw", "$d/$name") or die; print $o $bytes; close $o; "$d/$name" }
sub raw { my $p = shift; open(my $i, "<:raw", $p) or die; local $/; my $b = <$i>; unpack "H*", $b }

# writing
open(my $o, ">:encoding(UTF-16LE)", "$d/e.txt") or die; print $o "A\x{e9}"; close $o;
print "utf-16le: ", raw("$d/e.txt"), "\n";
open(my $auto, ">:encoding(UTF-16)", "$d/b.txt") or die;
select((select($auto), $| = 1)[0]); print $auto "A"; print $auto "B"; close $auto;
print "one BOM per stream: ", raw("$d/b.txt"), "\n";
open(my $r, "<:encoding(UTF-16)", "$d/b.txt") or die;
print "read back: ", <$r>, "\n"; close $r;
print "fallback: $ZarnIO::encoding::fallback\n";
open($o, ">:encoding(iso-8859-1)", "$d/l.txt") or die; print $o "a\x{263a}b\x{e9}"; close $o;
print "unmappable escaped: ", raw("$d/l.txt"), "\n";
{
    local $ZarnIO::encoding::fallback = 1;
    open($o, ">:encoding(iso-8859-1)", "$d/l.txt") or die; print $o "a\x{263a}b";
    eval { close $o }; (my $e = $@) =~ s/ at .*//s;
    print "CHECK 1 on close: $e\n";
}

# writing: characters straddle every buffer flush
for my $enc (qw(UTF-8 UTF-16LE)) {
    my $long = join "", map { ("a" x ($_ % 3)) . "\x{e9}\x{432}\x{1F600}" } 1 .. 500;
    open(my $w, ">:encoding($enc)", "$d/s.txt") or die; print $w $long; close $w;
    open(my $i, "<:encoding($enc)", "$d/s.txt") or die;
    my $back = do { local $/; <$i> };
    print "$enc writes whole: ", ($back eq $long ? "same" : "differs"), " ", length($back), "\n";
}

# reading: characters straddle every fill
my $text = "a" . ("\x{e9}" x 3000);
my $p = put("u.txt", "a" . ("\xc3\xa9" x 3000));
open($r, "<:encoding(UTF-8)", $p) or die;
{ local $/; my $t = <$r>; print "straddling: ", length($t), " ", ($t eq $text ? "same" : "differs"), "\n"; }
close $r;
open($r, "<:encoding(UTF-8)", $p) or die;
my ($got, $buf) = ("");
while (read($r, $buf, 7)) { $got .= $buf }
print "read in sevens: ", ($got eq $text ? "same" : "differs"), "\n";
close $r;

# units split at every offset, including the last bytes of the lower buffer
my $bad = 0;
for my $pre (0 .. 40) {
    my $t16 = ("a" x $pre) . join("", map { $_ % 3 ? "\x{1F600}" : "\x{e9}" } 1 .. 3000);
    $p = put("u16.txt", Encode::encode("UTF-16LE", $t16));
    open($r, "<:encoding(UTF-16LE)", $p) or die;
    $bad++ unless do { local $/; <$r> } eq $t16;
    close $r;
}
print "utf-16 surrogates across fills: ", ($bad ? "$bad differ" : "same"), "\n";

$p = put("t.txt", "\xc3\xa9\nabc\n");
open($r, "<:encoding(UTF-8)", $p) or die;
my $l = <$r>;
print "line ", length($l), " tell ", tell($r), "\n";
print "then: ", scalar(<$r>);
seek($r, 0, 0); my @l = <$r>;
print "after seek: ", scalar(@l), " lines, first ", length($l[0]), " chars\n";
open(my $dup, "<&", $r) or die "dup: $!";
print "dup layers: ", join(",", ZarnIO::get_layers($dup)), "\n";
close $dup; close $r;

$p = put("p.txt", "ab\xc3");
open($r, "<:encoding(UTF-8)", $p) or die;
{ local $/; my $t = <$r>; print "partial at end: [$t] ", (defined(<$r>) ? "more" : "eof"), "\n"; }
close $r;

{
    local $ZarnIO::encoding::fallback = Encode::FB_ZARNQQ();
    $p = put("h.txt", "h\xc3\xa9llo\n");
    open($r, "<:encoding(UTF-8)", $p) or die; my @h = <$r>;
    print "LEAVE_SRC ignored: ", scalar(@h), " ", length($h[0]), "\n";
}
for my $c (0, Encode::LEAVE_SRC()) {
    # neither would hand back a partial character by itself
    local $ZarnIO::encoding::fallback = $c;
    open($r, "<:encoding(UTF-8)", "$d/u.txt") or die;
    my $t = do { local $/; <$r> };
    print "CHECK $c across fills: ", ($t eq $text ? "same" : "differs"), "\n";
}
{
    # a code reference sees the bad bytes only: not the characters cut by
    # every fill, nor the one cut by the end of the file
    my @seen;
    local $ZarnIO::encoding::fallback = sub { push @seen, $_[0]; sprintf "<%02X>", $_[0] };
    $p = put("cb.txt", "a" . ("\xc3\xa9" x 1500) . "\xff" . ("\xc3\xa9" x 1500) . "\xe2\x98");
    open($r, "<:encoding(UTF-8)", $p) or die;
    my $t = do { local $/; <$r> };
    my $want = "a" . ("\x{e9}" x 1500) . "<FF>" . ("\x{e9}" x 1500);
    print "CHECK code across fills: ", ($t eq $want ? "same" : "differs"), ", called for: @seen\n";
    close $r;
}

# over a layer without a buffer (one is pushed under it), over a string,
# mixed reading and writing, and binmode giving back decoded characters
$p = put("t2.txt", "\xc3\xa9\nabc\n");
open($r, "<:unix:encoding(UTF-8)", $p) or die;
my @u = <$r>; print "over unix: ", scalar(@u), " lines, layers ", join(",", ZarnIO::get_layers($r)), "\n";
close $r;
my $mem = "h\xc3\xa9\n"; my $out = "";
open($r, "<:encoding(UTF-8)", \$mem) or die; my $ml = <$r>;
open(my $mw, ">:encoding(UTF-16BE)", \$out) or die; print $mw "\x{e9}"; close $mw;
print "in memory: ", length($ml), " ", unpack("H*", $out), "\n";
$p = put("rw.txt", "x\xc3\xa9y\n");
open(my $rw, "+<:encoding(UTF-8)", $p) or die;
my $c = getc($rw); print $rw "\x{263a}"; close $rw;
print "read then write: $c ", raw($p), "\n";
open($r, "<:encoding(UTF-8)", "$d/t2.txt") or die;
$c = getc($r); binmode($r);
print "binmode after getc: ", join(",", ZarnIO::get_layers($r)), " ", unpack("H*", scalar <$r>), "\n";
close $r;

# unknown names warn even without warnings enabled
$SIG{__WARN__} = sub { print "warn: $_[0]" };
$! = 0;
print "unknown: ", (open($r, "<:encoding(nonesuch)", $p) ? "opened" : "fail $!"), "\n";
{ no warnings; print "quiet: ", (open($r, "<:encoding(nonesuch)", $p) ? "opened" : "fail"), "\n"; }

# objects of our own: per-stream renew, whole lines, partial characters
{ package Tag; our ($n, @seen) = (0);
  sub renew { bless { id => ++$n }, ref $_[0] } sub name { "tag" } sub needs_lines { 0 }
  sub decode { push @seen, "$_[0]{id}:" . length $_[1]; my $b = $_[1]; $_[1] = ""; $b }
  sub encode { my $c = $_[1]; $_[1] = ""; $c } }
{ package Lines;
  sub renew { $_[0] } sub name { "lines" } sub needs_lines { 1 }
  sub decode { (my $b = $_[1]) =~ s/\n/|/g; $_[1] = ""; "<$b>" }
  sub encode { my $c = $_[1]; $_[1] = ""; "[$c]" } }
{ package Half;
  sub renew { $_[0] } sub name { "half" } sub needs_lines { 0 }
  sub encode { my $c = substr($_[1], 0, -1); $_[1] = substr($_[1], -1); $c } }
{ package Bare; sub decode { my $b = $_[1]; $_[1] = ""; $b } sub encode { my $c = $_[1]; $_[1] = ""; $c } }
Encode::define_encoding(bless({}, "Tag"), "tag");
Encode::define_encoding(bless({}, "Lines"), "lines");
Encode::define_encoding(bless({}, "Half"), "half");
Encode::define_encoding(bless({}, "Bare"), "bare");

$p = put("x.txt", "one\ntwo\nthree");
open($r, "<:encoding(tag)", $p) or die;
open($dup, "<&", $r) or die;
my $first = <$dup>;
print "dup decodes with its own object: @Tag::seen of $Tag::n\n";
close $dup; close $r;

open($r, "<:encoding(lines)", $p) or die;
{ local $/; print "whole lines: ", <$r>, "\n"; }
close $r;
open($o, ">:encoding(lines)", "$d/w.txt") or die;
print $o "ab\ncd\nef"; print $o "g\n"; close $o;
open($r, "<:raw", "$d/w.txt") or die; print "flushed per line: ", <$r>, "\n"; close $r;

open($r, "<:encoding(bare)", $p) or die;
print "bare reads: ", scalar(<$r>);
close $r;

open($o, ">:encoding(half)", "$d/h2.txt") or die;
print $o "xyz";
eval { my $t = tell($o) }; print "tell: $@";
eval { close $o }; print "close: $@";

unlink glob("$d/*"); rmdir $d;
binmode(STDOUT, ":encoding(UTF-8)"); print "\x{263a}\n";

# stacked encoding layers each holding part of a character: the implicit
# close at an eval's end that fails in one of them is noted once in $@ and
# the eval still catches it, however many layers there are
for my $layers (2, 5) {
    my $file = "/tmp/zarn-enc-stack-$$";
    local $SIG{__WARN__} = sub { };
    my $outer = eval {
        eval {
            open(my $fh, ">>" . (":encoding(UTF-16)" x $layers), $file) or die "open: $!";
            print $fh "x\x{e9}\n", chr(0x100 + 7) x 2;
            seek($fh, 7, 1);
            1;
        };
        (my $e = $@) =~ s/ at \S+ line \d+\.//g;
        $e =~ s/\n/|/g;
        print "$layers layers: $e\n";
        1;
    };
    print "$layers layers: ", ($outer ? "caught inside" : "escaped: $@"), "\n";
    unlink $file;
}
