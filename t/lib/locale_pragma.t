# use locale turns the locale hint on for its lexical scope only
use locale;
BEGIN { print "use locale: ", ($^H & 0x4 ? "on" : "off"), "\n" }
{
    no locale;
    BEGIN { print "no locale: ", ($^H & 0x4 ? "on" : "off"), "\n" }
}
BEGIN { print "after the block: ", ($^H & 0x4 ? "on" : "off"), "\n" }
# the hint reaches run time: in the C locale collation is byte order and
# case changes only ASCII letters
my @w = sort ("b", "B", "a", "\xe9");
print join(",", map { sprintf "%vd", $_ } @w), "\n";
print uc("abc\xe9") . "|" . lc("ABC\xc9") eq "ABC\xe9|abc\xc9" ? "case: C locale\n" : "case: other\n";
print "version: $locale::VERSION\n";
