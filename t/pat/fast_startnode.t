# Patterns that begin with a one-character class node: starts are only
# tried where the node matches, and a failed attempt at the head of a run
# of the loop's character skips the run. The answers are the plain
# matcher's.
my @cases = (
    ['\d+x', "12 345 67x 8x"],
    ['\d+x', "123"],
    ['\w+\d', "ab cd3 e_f9"],
    ['\W+\w', "...  a"],
    ['\s+\S', "a  \t b\n\nc"],
    ['\S+\s', "ab cd"],
    ['\D+\d', "12ab3cd"],
    ['\h+y', "x \t y  \x{a0}y"],
    ['\H+ ', "ab cd "],
    ['\v+z', "a\n\r\nz\x{2028}z"],
    ['\V+\n', "ab\ncd\n"],
    ['\w+\d', "\x{e9}\x{e9}1 \x{3b1}2"],
    ['\s+x', "a\x{2003}\x{2003}x"],
    ['\d(?{ $n++ })x', "12 34x a5x"],
    ['(\d)+\1x', "1 22x 33 44x"],
    ['\w+(*SKIP)(*FAIL)|\w', "ab cd"],
    ['\d+(*SKIP)-|\d', "12-3"],
    ['\b', "ab, c"],
    ['\B', "ab, c"],
    ['\B', ""],
    ['\b(?{ $n++ })\w+', "  ab cd"],
    ['\b\w', "\x{e9}t\x{e9} \x{3b1}"],
    ['\B.', "\x{e9}t \x{3b1}\x{3b2}"],
);
our $n = 0;
use re 'eval';
my $k = 0;
for (@cases) {
    my ($p, $s) = @$_;
    $k++;
    my @all;
    push @all, "$-[0]-$+[0]" while $s =~ /$p/g;
    print "$k: ", (@all ? "@all" : "no"), "\n";
}
print "code block ran $n times\n";
