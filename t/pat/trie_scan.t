# Alternations of literal words found by the start scan, against a scan
# written out by hand: leftmost start, the first word in order at it.
use strict;
use warnings;

my $seed = 7;
sub rnd { $seed = ($seed * 1103515245 + 12345) % 2147483648; return $seed >> 8 }
sub rstr { my ($alpha, $n) = @_; join '', map { substr($alpha, rnd() % length $alpha, 1) } 1 .. $n }

sub oracle {
    my ($s, $words, $fold) = @_;
    my @got;
    my $t = $fold ? lc $s : $s;
    my @w = map { $fold ? lc : $_ } @$words;
    my $pos = 0;
    POS: while ($pos < length $s) {
        for my $w (@w) {
            if (substr($t, $pos, length $w) eq $w) {
                push @got, "$pos+" . length $w;
                $pos += length $w;
                next POS;
            }
        }
        $pos++;
    }
    return "@got";
}

my ($cases, $bad) = (0, 0);
for my $alpha ('ab', 'abAB', 'acgt', 'xyzXYZ') {
    for my $len (1, 2, 3, 5, 8, 16, 17, 24) {
        for my $nwords (1, 2, 5) {
            my @words = map { rstr($alpha, 1 + rnd() % $len) } 1 .. $nwords;
            my $s = rstr($alpha, 400);
            # plant a few of the words, some at the very end
            substr($s, rnd() % 390, 0) = $words[rnd() % @words] for 1 .. 4;
            $s .= $words[-1];
            for my $fold (0, 1) {
                my $re = join '|', @words;
                my @got;
                if ($fold) { push @got, "$-[0]+" . ($+[0] - $-[0]) while $s =~ /$re/gi }
                else       { push @got, "$-[0]+" . ($+[0] - $-[0]) while $s =~ /$re/g }
                my $want = oracle($s, \@words, $fold);
                $cases++;
                next if "@got" eq $want;
                $bad++;
                print "differs: /$re/", ($fold ? 'i' : ''), "\n  got  @got\n  want $want\n";
            }
        }
    }
}
print "$cases cases, $bad differ\n";

# runs of a word's beginning, long enough that the scan changes method
# part way, with words to find before, at and after the change
for my $t (['aaaab|baaac|c', ('a' x 300) . 'aaaab' . ('a' x 90) . 'c' . ('a' x 200) . 'baaac' . 'aaaab'],
           ['abcdefghijklmnop|bcx|p', ('abcdefghijklmno' x 40) . 'bcx' . ('abcdefghijklmno' x 40) . 'abcdefghijklmnop'],
           ['xyxyxyxyz|yz', ('xy' x 500) . 'z' . ('xy' x 10) . 'xyxyz']) {
    my ($re, $s) = @$t;
    my @got;
    push @got, "$-[0]+" . ($+[0] - $-[0]) while $s =~ /$re/g;
    my $want = oracle($s, [split /\|/, $re], 0);
    print "/$re/: ", ("@got" eq $want ? "same" : "got @got, want $want"), " (", scalar(@got), " matches)\n";
}

# a subject shorter than the shortest word, and words running off the end
for my $s ('', 'a', 'ab', 'abc', 'xabcab') {
    my @m = $s =~ /abc|bca|ab/g;
    print "'$s': @m\n";
}

# counts through s///g and a list match agree with the loop
my $dna = rstr('acgtACGT', 5000);
my $n = 0;
$n++ while $dna =~ /agg|tTa|c/gi;
my $l = () = $dna =~ /agg|tTa|c/gi;
(my $copy = $dna) =~ s/agg|tTa|c/-/gi;
print "$n $l ", ($copy =~ tr/-//), "\n";
