# A start the must-have text allows is only handed on where the start
# class also holds; the answers are the plain matcher's.
my @cases = (
    ['[xy]\d*tail', "ab 12tail x3tail"],
    ['[xy].{0,2}tail', "a..tail y.tail"],
    ['[xy].{0,2}tail', "a..tail"],
    ['[xy].{0,2}tail', "x..tail xtail ytailtail"],
    ['[xy]ab.{0,3}cd', "zab.cd yab..cd xabcd"],
    ['(?i)[xy]\d*TAIL', "ab 12tail X3tail"],
    ['[a-c]\w*end', "zzend b_end endend cend"],
    ['[\x{e9}\x{101}].?ok', "\x{e8}ok z\x{101}.ok \x{e9}ok"],
    ["[\xe9x].?ok", "\xe9ok zz\x{100}xok"],
    ['[xy]+tail', "xxtail tail yytail"],
    ['\s[xy].*?zz', "x zz x y zz"],
    # the part after the text must fit before the end
    ['needle\d{3}', "xneedle12 needle123"],
    ['needle\d{3}', "xneedle12"],
    ['a.{0,3}tail\d\d', "xa.tail1 a.tail12"],
    ['ab.{0,9}cd\d{2}', "ab...cd1"],
    ['\x{e9}t\d{2}', "\x{e9}t1 \x{e9}t12"],
    # at the start or a line start, both texts in their places
    ['^abc.{0,3}xyz', "abc.....xyz"],
    ['^ab.{0,3}tails', "xb.tails"],
    ['(?m)^abc.{0,3}xyz', "abc.....xyz\nabc.xyz\nabcxyz"],
    ['(?m)^ab.{0,3}tails', "xab.tails\nab.tails\nab"],
    ['(?m)^\x{e9}b.{0,2}tails', "x\x{e9}b.tails\n\x{e9}b..tails"],
    ['\Aab.{0,3}tails', "ab...tails"],
);
my $k = 0;
for (@cases) {
    my ($p, $s) = @$_;
    $k++;
    my @all;
    push @all, "$-[0]-$+[0]" while $s =~ /$p/g;
    print "$k: ", (@all ? "@all" : "no"), "\n";
}
# substitution and a start past the beginning
my $s = "a..tail y.tail x.tail";
(my $t = $s) =~ s/[xy].{0,2}tail/<$&>/g;
print "$t\n";
pos($s) = 9;
print $s =~ /\G.*?([xy].{0,2}tail)/g ? "$1 $-[1]\n" : "no\n";
