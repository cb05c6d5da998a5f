# Backing off a repetition undoes the groups the failed path had set.
my @cases = (
    # pattern, subject
    ['[ab]*?(?>(ab{2})?)baa', 'abbaa'],
    ['[ab]*?(?>(ab{2})?)baa', 'abbabaa'],
    ['[ab]*?(?>(ab{2})?)baa', 'abbbaa'],
    ['x*(?>(y)?)yz', 'xyz'],
    ['a{0,3}?(?>(ab)?)b', 'abb'],
    ['a*(?>(ab)?)b', 'aab'],
    ['a+?(?>(aa)?)ab', 'aaab'],
    ['(?:a|b)*?(?>(bc)?)cd', 'abcd'],
    ['\d*?(?>(12)?)23', '123'],
);
for my $c (@cases) {
    my ($p, $s) = @$c;
    if ($s =~ /$p/i) {
        my @g = map { defined $_ ? $_ : 'undef' } ($1);
        print "$p on $s: [$&] at $-[0], 1=@g\n";
    } else {
        print "$p on $s: no match\n";
    }
}
