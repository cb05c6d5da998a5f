# Case mapping beyond Latin-1, with the multi-character special cases.

# the first mapping loads the tables' module and leaves $@ as it was
eval { die "kept\n" };
my $first = lc "\x{100}";
print "first: ", sprintf("%vx", $first), " \$\@: $@";
my @cases = (
    # op, input, expected
    [uc => "stra\x{df}e\x{100}", "STRASSE\x{100}"],
    [uc => "stra\x{df}e",        "STRA\x{df}E"],   # a byte string keeps byte semantics
    [uc => "\x{3b1}\x{3b2}\x{3c2}", "\x{391}\x{392}\x{3a3}"],
    [uc => "\x{149}",            "\x{2bc}N"],
    [uc => "\x{fb00}x",          "FFX"],
    [uc => "\x{1f0}",            "J\x{30c}"],
    [uc => "\x{e9}\x{101}",      "\x{c9}\x{100}"],
    [uc => "\x{2603}1",          "\x{2603}1"],
    [lc => "\x{130}",            "i\x{307}"],
    [lc => "\x{416}\x{c9}\x{3a3}", "\x{436}\x{e9}\x{3c3}"],
    [lc => "\x{10400}",          "\x{10428}"],
    [ucfirst => "\x{df}x\x{101}", "Ssx\x{101}"],
    [ucfirst => "\x{1c6}\x{1c6}", "\x{1c5}\x{1c6}"],
    [ucfirst => "\x{fb01}n",     "Fin"],
    [lcfirst => "\x{391}\x{392}", "\x{3b1}\x{392}"],
);
for my $c (@cases) {
    my ($op, $in, $want) = @$c;
    my $got = $op eq 'uc' ? uc $in : $op eq 'lc' ? lc $in
            : $op eq 'ucfirst' ? ucfirst $in : lcfirst $in;
    printf "%s %-8s %vX -> %vX\n", ($got eq $want ? "ok" : "not ok"), $op, $in, $got;
}
# a character without a mapping maps to itself; length follows the mapping
my $w = "\x{df}\x{df}"; utf8::upgrade($w);
print length(uc "\x{df}\x{df}"), " ", length(uc $w), " ", length(lc "\x{130}"), "\n";
# characters met again and again in one string (the mapping of a repeat
# is reused), among them mappings longer than four bytes
my $unit = "\x{390}\x{df}\x{fb03}a\x{3b1}\x{130}\x{1f0}";
for my $op (qw(uc lc)) {
    my $long = $op eq 'uc' ? uc($unit x 40) : lc($unit x 40);
    my $one = $op eq 'uc' ? uc $unit : lc $unit;
    printf "%s repeated: %s, %d chars, %vX\n", $op, ($long eq $one x 40 ? "same" : "differs"), length $long, $one;
}
