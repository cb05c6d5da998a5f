# The quoting functions on random strings: a C-style literal read back by
# Python's literal parser gives the string's bytes; a language-style
# literal evaluated here gives the string itself.
use B qw(cstring zarnstring);

srand(20261227);
my @pick = (0 .. 255, map { ord } split //, q{"\\$@?{}nrtx0v}) ;
my @strings = ("", "??=", "???", "\\", "\$x", "\@x", "\x{0}");
for (1 .. 400) {
    my $len = int(rand(24));
    push @strings, join "", map { chr($pick[rand @pick]) } 1 .. $len;
}
my @wide;
for (1 .. 200) {
    my $len = 1 + int(rand(12));
    # code points of every width, with the characters that need escapes
    push @wide, join "", map {
        my $r = rand;
        $r < 0.3 ? chr($pick[rand @pick]) : $r < 0.6 ? chr(128 + int(rand(1920)))
            : $r < 0.9 ? chr(2048 + int(rand(63000))) : chr(65536 + int(rand(1048576)))
    } 1 .. $len;
}

my ($zbad, $zn) = (0, 0);
for my $s (@strings, @wide) {
    my $back = eval zarnstring($s);
    $zn++;
    if (!defined $back || $back ne $s) {
        $zbad++;
        print "zarnstring mismatch: ", zarnstring($s), "\n" if $zbad < 5;
    }
}
print "zarnstring: $zn strings, $zbad wrong\n";

# byte strings and the UTF-8 bytes of wide ones, one hex line and one
# literal line each
my $file = "b_quote_prop.tmp";
open my $out, ">", $file or die "$file: $!";
for my $s (@strings, @wide) {
    my $bytes = $s;
    utf8::encode($bytes) if utf8::is_utf8($bytes);
    print $out unpack("H*", $bytes), "\n", cstring($s), "\n";
}
close $out;
my $check = <<'PY';
import ast, sys
lines = open(sys.argv[1], encoding="latin-1").read().split("\n")
bad = n = 0
for i in range(0, len(lines) - 1, 2):
    want = bytes.fromhex(lines[i])
    try:
        got = ast.literal_eval("b" + lines[i + 1])
    except Exception as e:
        got = None
    n += 1
    if got != want:
        bad += 1
        if bad < 5:
            print("cstring mismatch:", lines[i + 1])
print("cstring: %d strings, %d wrong" % (n, bad))
PY
open my $py, "|-", "python3", "-c", $check, $file or die "python3: $!";
close $py;
unlink $file;
