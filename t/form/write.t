# format declarations run through write
our ($name, $kind, $price, $text);
format STDOUT =
@<<<< @>>>> @##.##
$name, $kind, $price
.
format WRAP =
~~^<<<<<<<<<
$text
.
for (["apple", "fruit", 1.5], ["kale", "leaf", 12.25]) {
  ($name, $kind, $price) = @$_;
  write;
}
$~ = "WRAP";
$text = "The quick brown fox jumps";
write;
print "left [$text]\n";
