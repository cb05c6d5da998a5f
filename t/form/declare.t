# format declarations: argument lines, blocks, comments, the end line,
# closures and formats compiled by eval
our @w = ("alpha", "beta", "gamma");
format STDOUT =   # a comment after "="
# a comment line is not part of the picture
@<<<< @<<<< @<<<<
{ $w[0],
  $w[1],
  uc $w[2] }
@<<< @>>>
{ map { "<$_>" } 1, 2 }
 .
a lone "." indented by a space is text
.   	
write;

# "~~" after other lines starts a formline of its own
our ($h, $t) = ("head", "aa bb cc");
format SPLIT =
@<<< has:
$h
~~ ^<<
$t
tail
.
$~ = "SPLIT";
write;

# lexicals: the file's, a sub's and a loop's, seen on each run
my $outer = "file";
sub show {
    my $v = shift;
    my $w = "[$v]";
format SUBF =
@<<< @<<< @<<<
$v,  $w,  $outer
.
    $~ = "SUBF";
    write;
}
show("a");
$outer = "FILE";
show("b");
for my $i (1, 2) {
    my $sq = $i * $i;
format LOOP =
@> @>>
$i, $sq
.
    $~ = "LOOP";
    write;
}

# compiled at run time, with CR LF line ends folded
for my $name (qw(E1 E2)) {
    eval "format $name =\r\n\@<< \@<<\r\n\$name, '$name'\r\n.\r\n1" or die $@;
}
for (qw(E1 E2)) { $~ = $_; write; }
package Other;
format PKG =
in @<<<<
__PACKAGE__
.
package main;
$~ = "Other::PKG";
write;
print defined *Other::PKG{FORMAT} ? "format in Other\n" : "missing\n";
