# What a match leaves behind when it fails, ends a //g walk, or dies part
# way: the captures in view, the pattern's next use, and the matcher's own
# state across many tries and deep backtracking.
use strict;
use warnings;

# the walk's failing last match keeps the captures of the one before
my $s = "a1b22c333";
my $k = 0;
$k++ while $s =~ /([a-z])(\d+)/g;
print "$k matches, after: $1 $2, pos ", (pos($s) // 'undef'), "\n";
my @seen;
while ($s =~ /([a-z])(\d+)/g) { push @seen, "$1=$2" }
print "@seen\n";

# s///g reading its captures in each replacement, then a miss of the same pattern
(my $t = "x1y2z3") =~ s/([a-z])(\d)/$2$1/g;
print "$t, then $1$2\n";
$t =~ s/([a-z])(\d)/!/g;
print "second: $t ($1$2)\n";
$t =~ s/([a-z])(\d)/?/g;
print "no change: $t ($1$2)\n";

# a die from a code block in the middle of a walk; the pattern is used again
my $re = qr/(\w)(?{ die "stop at $1\n" if $1 eq 'c' })/;
my @got;
eval { while ("abcde" =~ /$re/g) { push @got, $1 } };
print "walk: @got, died: $@";
@got = ();
push @got, $1 while "xyz" =~ /$re/g;
print "again: @got\n";

# the same die from deep inside a backtracking match, many times over
my $deep = 'ab' x 400;
my $n = 0;
for my $i (1 .. 20) {
    eval { $deep =~ /^(?:(a)|(b))*(?{ die "deep\n" if $i % 2 })x/ };
    $n++ if $@ eq "deep\n";
}
print "deep dies: $n\n";
print "deep still matches: ", ($deep =~ /^(?:a|b)*$/ ? "yes" : "no"), "\n";

# many failing tries before each success, then a capture group count that grows
my $hay = ('q' x 50 . 'k7') x 40;
my $c = 0;
$c++ while $hay =~ /k(\d)/g;
print "found $c, last $1\n";
for my $p ('(a)', '(a)(b)', '(a)(b)(c)(d)(e)(f)') {
    my @m;
    while ("abcdef abcdef" =~ /$p/g) { push @m, $#+ . ":" . join('', map { $_ // '-' } $1, $2, $6) }
    print "$p: @m\n";
}

# a pattern matched from inside its own code block
my $inner;
my $outer = qr/(\d)(?{ $inner = "5x6" =~ m{(\d)x(\d)} ? "$1$2" : 'none' })/;
my @o;
while ("1 2" =~ /$outer/g) { push @o, "$1/$inner" }
print "nested: @o\n";
