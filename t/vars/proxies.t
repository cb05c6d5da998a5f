# Lvalue proxies defer their work until read or assigned.
use warnings;
$SIG{__WARN__} = sub { print "warn: $_[0]" };
my $s = "abcdef";
my $r = \substr($s, 1, 2);
$$r = "XYZ";
print "substr ref: $s\n";
$$r = "-";
print "substr again: $s\n";
for (substr($s, 0, 1)) { $_ = "<<" }
print "substr alias: $s\n";
my $u = "h\x{e9}llo\x{263a}";
substr($u, 5, 1) = "!";
print "substr utf8: ", ($u eq "h\x{e9}llo!" ? "ok" : "not ok"), " len ", length($u), "\n";
my $v = "";
vec($v, 0, 8) = 65; vec($v, 1, 8) = 66;
my $vr = \vec($v, 2, 8); $$vr = 67;
print "vec: $v\n";
my $p = "aaaa";
$p =~ /a/g;
print "pos: ", pos($p), "\n";
pos($p) = -1; print "pos neg: ", pos($p), "\n";
pos($p) = 99; print "pos clamp: ", pos($p), "\n";
pos($p) = undef; print "pos undef: ", (defined pos($p) ? "def" : "undef"), "\n";
my $w = "\x{263a}\x{263a}x";
$w =~ /\x{263a}/g; print "pos utf8: ", pos($w), "\n";
my %h = (a => 1);
keys(%h) = 100;
print "keys lvalue: ", scalar(keys %h), "\n";
my @a = (1, 2, 3);
my $len = \$#a;
$$len = 0;
print "arylen: @a\n";
$#a = 4;
print "arylen grow: ", scalar(@a), "\n";
sub touch { $_[0] = "set" if $_[1] }
my %d;
touch($d{nope}, 0);
print "defelem untouched: ", (exists $d{nope} ? "exists" : "absent"), "\n";
touch($d{yes}, 1);
print "defelem set: $d{yes}\n";
my @e;
touch($e[3], 1);
print "defelem array: ", scalar(@e), " $e[3]\n";
sub arylen_ref { my @x = (1, 2); return \$#x }
my $dead = arylen_ref();
print "freed arylen: ", (defined $$dead ? "def" : "undef"), "\n";
$$dead = 5;
