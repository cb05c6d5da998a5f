# pages: the top format with $% and $=, form feeds, write to a named
# handle and to a lexical one, and the select idiom for the format
# variables
our ($name, $n);
format OUT_TOP =
Page @<
$%
--------
.
format OUT =
@<<<<< @>>
$name, $n
.
open(OUT, ">", "paging.tmp") or die;
my $old = select(OUT); $= = 5; $^L = "<FF>\n"; select($old);
for (1 .. 4) { ($name, $n) = ("item$_", $_); write OUT; }
select(OUT); my ($page, $left) = ($%, $-); select($old);
print "page $page, left $left\n";
close OUT;

use IO::Handle;
open(my $fh, ">", "paging2.tmp") or die;
format LEX =
lex: @<<<<
$name
.
$fh->format_name("LEX");
write $fh;
select((select($fh), $~ = "OUT", $^ = "NOTOP")[0]);
write($fh);
close $fh;
print "selected: $~, top ", $^, "\n";

# text already in $^A goes out with the next record
format STDOUT =
record
.
formline("pending @<<\n", "x");
write;
print "after: [$^A]\n";

for my $f ("paging.tmp", "paging2.tmp") {
    open(my $in, "<", $f) or die;
    print "== $f\n", <$in>;
    close $in;
    unlink $f;
}
