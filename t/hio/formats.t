# write with record and top-of-page formats, page breaks and the format
# variables
use strict;
use warnings;

our ($name, $n);

format STDOUT_TOP =
Name       Count
----------------
.

format STDOUT =
@<<<<<<<<< @>>>>
$name,     $n
.

format OTHER =
other: @<<<<<
$name
.

$= = 5;
$^L = "<FF>\n";
for (["apple", 3], ["pear", 10], ["plum", 7], ["fig", 1]) {
    ($name, $n) = @$_;
    write;
}
print "page $%, left $-\n";
$~ = "OTHER";
$name = "kiwi";
write;
print "format $~, top ", $^, "\n";
