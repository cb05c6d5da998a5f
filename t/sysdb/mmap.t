# the :mmap layer reads the same bytes, at the same positions, as the
# default layers; writing and unmappable handles fall back to a heap buffer
my $f = "mmap-data.tmp";
END { unlink $f }
open(my $o, ">:raw", $f) or die "$f: $!";
my $seed = 7;
for my $i (1 .. 600) {
    $seed = ($seed * 1103515245 + 12345) % 2147483648;
    print $o join("", map { chr(32 + ($seed >> $_) % 90) } 0 .. ($seed % 97)), "\n";
}
print $o "no newline at the end";
close $o;
my $size = -s $f;

open(my $m, "<:mmap", $f) or die "mmap: $!";
print "layers: ", join(",", ZarnIO::get_layers($m)), "\n";
open(my $d, "<", $f) or die;
my ($n, $bad) = (0, 0);
while (1) {
    my ($lm, $ld) = (scalar <$m>, scalar <$d>);
    last if !defined $lm && !defined $ld;
    $n++;
    $bad++ unless defined $lm && defined $ld && $lm eq $ld && tell($m) == tell($d);
}
print "by lines: $n lines, $bad differing, at ", (tell($m) == $size ? "the end" : tell($m)), ", eof ", (eof($m) ? 1 : 0), "\n";

for my $at ([0, 1], [100, 5000], [4095, 2], [4096, 9000], [$size - 10, 100], [$size, 10]) {
    my ($pos, $len) = @$at;
    seek($m, $pos, 0); seek($d, $pos, 0);
    my $gm = read($m, my $x, $len);
    my $gd = read($d, my $y, $len);
    print "read $len at $pos: $gm ", ($x eq $y && $gm == $gd && tell($m) == tell($d) ? "same" : "differs"), "\n";
}
seek($m, 10, 0);
my $c = getc($m);
print "getc then tell: ", tell($m), "\n";
{ local $/; seek($m, 0, 0); seek($d, 0, 0); print "slurp: ", (<$m> eq <$d> ? "same" : "differs"), "\n"; }
close $m; close $d;

# writing after reading through the mapping lands at the logical position
open(my $w, "+<:mmap", $f) or die;
read($w, my $head, 10);
print $w "WRITTEN";
print "tell after write: ", tell($w), "\n";
close $w;
open($d, "<:raw", $f) or die;
read($d, my $check, 20);
print "file now: ", substr($check, 10, 7), ", size ", (-s $f == $size ? "unchanged" : -s $f), "\n";
close $d;

# a pipe cannot be mapped
open(my $p, "-|", "printf 'one\\ntwo\\nthree'") or die "pipe: $!";
binmode($p, ":mmap");
my @l = <$p>;
print "pipe: ", scalar(@l), " lines, last [$l[2]]\n";
close $p;

# bytes pushed back before the layer is pushed come first, also when they
# stand before the file's start
require IO::Handle;
open(my $plain, "<:raw", $f) or die;
read($plain, my $start, 10);
close $plain;
open(my $u, "<", $f) or die;
$u->ungetc(ord "X");
$u->ungetc(ord "Y");
binmode($u, ":mmap");
read($u, my $head, 12);
print "pushed back at the start: [", substr($head, 0, 2), "] ", ($head eq "YX$start" ? "then the file" : "wrong: [$head]"), "\n";
close $u;
