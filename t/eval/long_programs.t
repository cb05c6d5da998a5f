# Programs that are long rather than deep in text: the optimiser and the op
# freeing walk them without running out of C stack.
my ($y, $n) = (1, 0);
eval(q{$n++ if $y;} x 100_000);
print "modifiers: $n $@\n";

eval(q{1 if 1;} x 100_000);
print "constant modifiers: ", ($@ eq '' ? "ok" : $@), "\n";

my $code = "if (\$x == 0) { 'zero' }\n"
    . join('', map { "elsif (\$x == $_) { 'n$_' }\n" } 1 .. 20_000)
    . "else { 'none' }";
for my $x (0, 7, 20_000, 20_001) {
    my $got = eval "my \$x = $x; $code";
    print "elsif $x: ", (defined $got ? $got : $@), "\n";
}

# a left-leaning tree 100 000 levels deep, built, run and freed
my $and = eval('sub { my $v = shift; $v' . (' && $v' x 100_000) . ' }');
print "and chain: ", $and->(3), " ", ($and->(0) ? "true" : "false"), "\n";
undef $and;
my $or = eval('my $z = 0; $z' . (' || $z' x 100_000) . ' || "last"');
print "or chain: $or\n";
