# B's string functions: C and language-style quoting, character literals,
# the key hash, op names and numbers.
use B qw(cstring zarnstring cchar hash opnumber ppname);

my $u = "\xe9"; utf8::upgrade($u);
my $wide = "a\x{263a}\"\$\\";
my @quote = (
    # input, cstring, zarnstring
    [undef, '0', '0'],
    ["", '""', '""'],
    ["a\"b\n", '"a\"b\n"', '"a\"b\n"'],
    ["a\$b\@c", '"a$b@c"', '"a\$b\@c"'],
    ["back\\slash", '"back\\\\slash"', '"back\\\\slash"'],
    ["??=", '"\077?="', '"??="'],
    ["??", '"??"', '"??"'],
    ["???", '"\077??"', '"???"'],
    ["????", '"\077\077??"', '"????"'],
    ["\x0b", '"\v"', '"\013"'],
    ["\r\t\a\b\f", '"\r\t\a\b\f"', '"\r\t\a\b\f"'],
    ["\0\x1f\x7f\xff", '"\000\037\177\377"', '"\000\037\177\377"'],
    ["\xe9", '"\351"', '"\351"'],
    [$u, '"\303\251"', '"\x{e9}"'],
    [$wide, '"a\342\230\272\"$\\\\"', '"a\x{263a}\"\$\\\\"'],
    [42, '"42"', '"42"'],
);
for my $t (@quote) {
    my ($in, $c, $z) = @$t;
    my $name = defined $in ? join(",", map { ord } split //, $in) : "undef";
    my ($gc, $gz) = (cstring($in), zarnstring($in));
    print $gc eq $c ? "ok" : "not ok", " cstring $name $gc\n";
    print $gz eq $z ? "ok" : "not ok", " zarnstring $name $gz\n";
}

# language-style output reads back as the same string
for my $s ("a\$b\@c\"\\", "\x0b\x00\xff", $wide, $u) {
    my $back = eval zarnstring($s);
    print $back eq $s ? "ok" : "not ok", " round trip ", zarnstring($s), "\n";
}

my @chars = (["'", q('\'')], ["\\", q('\\\\')], ["", q('\000')], ["abc", q('a')],
             ["\x0b", q('\v')], ["\n", q('\n')], ["\xe9", q('\351')], ["\x7f", q('\177')]);
print join(" ", map { cchar($_->[0]) eq $_->[1] ? "ok" : "not ok:" . cchar($_->[0]) } @chars), "\n";

print hash(""), " ", hash("a"), " ", hash("abc") eq hash("abc") ? "same" : "differ", "\n";
print join(" ", opnumber("null"), opnumber("pp_null"), opnumber("nextstate"),
           opnumber("pp_const") == opnumber("const") ? "eq" : "ne", opnumber("nosuch"),
           opnumber("pp_")), "\n";
print join(" ", map { defined ppname($_) ? ppname($_) : "undef" } -1, 0, 5, 365, 366), "\n";
print ppname(opnumber("padsv")), "\n";
