# $: replaced as a glob's scalar: the line breaks come from the new value,
# not from the buffer of the value it replaced
$: = "q" x 40;
*: = \" -";
my $x = "one two-three four";
formline("^<<<<<<<<|\n", $x);
print $^A;
$^A = "";
my $breaks = "-";
*: = \$breaks;
$x = "aaa bbb-ccc";
formline("^<<<<<<<<|\n", $x);
print $^A;
$^A = "";
undef $breaks;
$x = "aaa bbb-ccc";
formline("^<<<<<<<<|\n", $x);
print $^A;
