sub vis { my $s = shift; $s =~ s/\n/\\n/g; $s =~ s/\r/\\r/g; $s =~ s/\0/\\0/g; $s }
# each case: picture, values; the accumulator is shown between brackets
my @cases = (
  [ "@<<< @>>>|\n", "ab", "cd" ],
  [ "@||||\n", "abc" ],
  [ "@||||x\n", "abc" ],
  [ "@##.##|\n", 3.14159 ],
  [ "@##.##|\n", 1234 ],
  [ "@##.##|\n", -1.5 ],
  [ '@0##|' . "\n", 7 ],
  [ "^##|\n", undef ],
  [ "@##|\n", undef ],
  [ "@###|\n", "12abc" ],
  [ "@*\n", "a\nb\n" ],
  [ "@<<...|\n", "abcdefgh" ],
  [ "@<<...|\n", "abcdef" ],
  [ "@<<<<<|\n", "a\tb\x01c" ],
  [ "@<<<<<|\n", "ab\ncd" ],
  [ "~ @<<<\n", "" ],
  [ "~ @<<<\n", "x" ],
  [ "@>>>>\n", "toolongvalue" ],
  [ "a  @<<  \n", "z" ],
  [ "@<\0@<\n", "p", "q" ],
  [ "no fields\n" ],
  [ "two\nlines @<\n", "x" ],
  [ "no newline @<", "y" ],
);
for my $c (@cases) {
  my ($pic, @v) = @$c;
  my $show = vis($pic);
  $^A = "";
  formline($pic, @v);
  (my $got = $^A) =~ s/\n/\\n/g;
  $got =~ s/\0/\\0/g;
  print "$show => [$got]\n";
}

# continuation fields consume their value, ~~ repeats until empty
my $text = "The quick brown fox";
$^A = "";
formline("^<<<<<<<<<|\n", $text);
print "[$^A] left [$text]\n";
$text = "The quick brown fox";
$^A = "";
formline("~~^<<<<<<<<<\n", $text);
print "[$^A] left [$text]\n";
my $one = "a\nb\n";
$^A = "";
formline("^*|\n", $one);
print "[", vis($^A), "] left [", vis($one), "]\n";
my $cr = "ab\rcd";
$^A = "";
formline("^<<<<<|\n", $cr);
print "cr: [", vis($^A), "] left [", vis($cr), "]\n";
{
  local $: = "-";
  my $d = "aaa-bbb ccc";
  $^A = "";
  formline("^<<<<<<\n", $d);
  print "chopset -: [", vis($^A), "] left [$d]\n";
}
# accumulation: formline appends
$^A = "";
formline("@<\n", $_) for qw(a b c);
print "acc: [", vis($^A), "]\n";
# a picture in a variable is recompiled after it changes
my $pic = "@>>>\n";
$^A = "";
formline($pic, "x");
$pic = "@<<<|\n";
formline($pic, "y");
print "recompiled: [", vis($^A), "]\n";
# the ~ becomes a blank in the picture itself
my $tp = "~ @<\n";
formline($tp, "q");
print "picture now [", vis($tp), "]\n";
print "rv: ", formline("x"), "\n";
