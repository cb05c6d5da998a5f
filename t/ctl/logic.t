# truth of strings and numbers, short-circuit values, defined-or, xor
for my $v ("0.0", "00", " 0", "0", "", 0, 1, "a") {
    print "[$v] ", ($v ? "true" : "false"), "\n";
}
print "nan ", (9**9**9 / 9**9**9 ? "true" : "false"), "\n";
my $z = 0.0;
print "double zero ", ($z ? "true" : "false"), "\n";
print "or: ", (0 || "right"), " ", ("left" || "right"), "\n";
print "and: ", (0 && "right"), " ", ("left" && "right"), "\n";
my $u;
my $nothing;
my $zero = 0;
my $empty = "";
$u //= 5;
$zero //= 5;
$empty //= 5;
print "dor-assign: $u $zero [$empty]\n";
print "dor: ", ($nothing // "d"), " ", (0 // "d"), "\n";
my $x = 3;
$x ||= 7;
my $y = 0;
$y ||= 7;
my $w = 2;
$w &&= 9;
print "assign forms: $x $y $w\n";
print "xor: [", (1 xor 0), "] [", (1 xor 1), "] [", ("a" xor ""), "]\n";
print "defined: ", (defined($u) ? 1 : 0), (defined($nothing) ? 1 : 0), "\n";
print "cond: ", (1 ? "a" : "b"), (0 ? "a" : "b"), "\n";
if (0) { print "no\n" } elsif ("0.0") { print "elsif\n" } else { print "else\n" }
unless (0) { print "unless\n" }
