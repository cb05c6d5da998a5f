# Alternations nested in an alternative of another give the same matches as
# plain branches: an empty last word, a sibling with captures, a branch reset
my $s = "AcabbccAcbbcaa";
for my $p ('(?:a|(?:b|))c', '(?:a|(?|b|))c', '(?:a|(?:bb|b|))c', '(?:(a)a|(?:b|c))cc',
           '(?:((a))a|(?|b|c))c{2}', '(?:x|(?:b|c))cc', '(?:a|(?:b|)|q)c',
           '(?:a|(?:(b)|bb|))c', '(?:a(?:b|bb)|(?:bc|b))c', '(?i:A|(?:B|))c', '(?:a|(?:b|(?:c|)))c',
           '(?:(?:a|b)(?:c|)|b)c', '(?:ab|(?:a|b)+)c') {
    my @m;
    while ($s =~ /$p/g) { push @m, "[$-[0],$+[0])" }
    printf "%-24s %s\n", $p, "@m";
}
