# Which of the 256 bytes a class takes, each way the matcher meets it:
# as a single step, repeated, and as the start class, in a byte subject
# and in the same text upgraded.
use strict;
use warnings;

my $all = join '', map { chr } 0 .. 255;
sub ranges {
    my @c = @_;
    my @out;
    while (@c) {
        my $lo = shift @c;
        my $hi = $lo;
        $hi = shift @c while @c && $c[0] == $hi + 1;
        push @out, $lo == $hi ? sprintf('%02x', $lo) : sprintf('%02x-%02x', $lo, $hi);
    }
    return join(',', @out) || 'none';
}
for my $cls ('[^"]', '[^\]]', '[^/\n]', '[^a-z]', '[a-z\xe0-\xff]', '[^\xe0]', '[\x{100}a-c]',
             '[^\x{100}x]', '[\w.]', '[^\w]', '[^\s\d]', '[[:punct:]]', '[^[:alpha:]]',
             '(?i)[^k]', '(?i)[a-c\xe0]', '\w', '\W', '\s', '\S', '\d', '\D') {
    for my $up (0, 1) {
        my $s = $all;
        utf8::upgrade($s) if $up;
        my @one = grep { substr($s, $_, 1) =~ /^$cls$/ } 0 .. 255;
        my @rep;
        my $p = 0;
        while ($s =~ /\G(?:$cls)+|\G./gs) {
            my ($from, $to) = ($-[0], $+[0]);
            push @rep, $from .. $to - 1 if substr($s, $from, 1) =~ /^$cls$/;
        }
        my @start;
        push @start, $-[0] while $s =~ /(?=$cls)/g;
        my $same = "@one" eq "@rep" && "@one" eq "@start" ? '' : "  REP " . ranges(@rep) . " START " . ranges(@start);
        printf "%-16s %s %s%s\n", $cls, ($up ? 'utf8 ' : 'bytes'), ranges(@one), $same;
    }
}
# spans of the plain classes stop at the first byte outside them
for my $t (["\\w+", "ab_9\xe9-x"], ["\\W+", "-+ \xe9a"], ["\\s+", " \t\n\r\f\x0bz"], ["\\S+", "ab\xa0 c"],
           ["\\d+", "0123456789a"], ["\\D+", "ab\x{7f}\xff1"], ['[^"]+', "ab\xff\"c"]) {
    my ($re, $s) = @$t;
    my ($m) = $s =~ /^($re)/;
    printf "%-6s %d\n", $re, defined $m ? length $m : -1;
}
