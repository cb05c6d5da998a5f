# s///g with literal patterns: in place and growing, at the ends, adjacent,
# overlapping candidates, no match, after-match variables and counts.
my @subjects = ("the quick brown fox jumps over the lazy dog", "", "o", "oo", "ooo", "aaaa", "abababab",
    "xoxox", "no match here", "oooooooooooooooooooooooooooooooooooooooooooooooooooooooooooo", "a\nb\nc\n", "\0o\0o");
for my $s0 (@subjects) {
    my @r;
    for my $case (0 .. 9) {
        my $s = $s0;
        my $n = $case == 0 ? ($s =~ s/o/0/g)
              : $case == 1 ? ($s =~ s/o//g)
              : $case == 2 ? ($s =~ s/o/<o>/g)
              : $case == 3 ? ($s =~ s/aa/b/g)
              : $case == 4 ? ($s =~ s/aba/X/g)
              : $case == 5 ? ($s =~ s/the/THE/g)
              : $case == 6 ? ($s =~ s/\n/\\n/g)
              : $case == 7 ? ($s =~ s/oo/o/g)
              : $case == 8 ? ($s =~ s/ /  /g)
              :              ($s =~ s/\0/-/g);
        push @r, (length $n ? $n : "''") . ":" . $s;
    }
    print join(" | ", @r), "\n";
}
# the last match's place after a substitution
my $t = "a-b-c-d";
$t =~ s/-/+/g;
print "$t @- @+\n";
($t = "x,y,z") =~ s/,/ , /g;
print "$t @- @+\n";
# a long text with many matches
my $long = join("", map { $_ % 7 ? "ab" : "c" } 1 .. 5000);
(my $l1 = $long) =~ s/c/X/g;
(my $l2 = $long) =~ s/ab/ABC/g;
(my $l3 = $long) =~ s/bab/-/g;
print length($l1), " ", length($l2), " ", length($l3), " ", unpack("%32C*", $l1 . $l2 . $l3), "\n";
# UTF-8 subjects take the engine
my $u = "caf\x{e9} \x{263a} o o";
(my $u1 = $u) =~ s/o/0/g;
print length($u1), " ", ($u1 eq "caf\x{e9} \x{263a} 0 0" ? "ok" : "not ok"), "\n";
