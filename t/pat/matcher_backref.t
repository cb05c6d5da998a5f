# A back-reference to the group it stands in, inside loops: the group's
# start can lie past the end kept from an earlier turn. Such a reference
# must fail rather than step backwards (which looped until memory ran
# out).
my @cases = (
    ["x_ab", '((?:\1|x)*x?){2}y'],
    ["x_ab", '((?:\1|x)*x?){2}\b'],
    ["xx_", '^((?:\1|x)*x?){2}_'],
    ["xxy", '((?:\1|x)+){2}y'],
    ["abab", '^(a(?:\1|b)*)+$'],
);
for (@cases) {
    my ($s, $p) = @$_;
    print "$p on $s: ", ($s =~ /$p/ ? "$-[0]-$+[0]" : "no"), "\n";
}
