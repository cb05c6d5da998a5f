# Property tables through the utf8 module: identifiers beyond ASCII, and
# the swash hashes its SWASHNEW hands to the core.
use utf8;
my $ñandú = 3;
my $Δx = 4;
sub größe { return $ñandú * $Δx }
print "identifiers: ", größe(), "\n";
no utf8;

sub swash { utf8->SWASHNEW(@_) }
my $h = swash("IsGreek", undef, 1, 0);
print "Greek: ", ref($h), " bits $h->{BITS} first ", (split /\n/, $h->{LIST})[0], "\n";
for my $name (qw(Lu gc=Lu General_Category:Uppercase_Letter IsUppercase L& InBasicLatin
                 Script=Greek GCB=LV HST=Not_Applicable _X_Extend utf8::IsSpaceZarn)) {
    my $s = swash($name, undef, 1, 0);
    print "$name: ", (ref $s ? "table" : "missing ($s)"), "\n";
}
print "unknown: ", swash("IsFoo", undef, 1, 0), "\n";
print "unknown inside a list: ", swash("", "+utf8::IsFoo\n", 1, 0), "\n";

# a mapping carries values and fills the special-casing hash
my $m = swash("ToUpper", undef, 4, 0);
print "ToUpper: bits $m->{BITS} type $m->{TYPE} first ", (split /\n/, $m->{LIST})[0], "\n";
printf "special \\xdf: %s\n", $utf8::ToSpecUpper{"\xc3\x9f"};

# a list of our own, combined with a named property
$h = swash("", "+utf8::IsDigit\n!utf8::InBasicLatin\n0041\t0043\n", 1, 0);
print "combined: LIST ", join("|", split /\n/, $h->{LIST}), " EXTRAS ",
    join("|", split /\n/, $h->{EXTRAS}), " nested ", ref($h->{"utf8::IsDigit"}), "\n";

# a property sub of the program's own
sub IsVowel { return "0061\n0065\n0069\n006f\n0075\n" }
$h = swash("IsVowel", undef, 1, 0);
print "user property: ", join(",", split /\n/, $h->{LIST}), "\n";

# a transliteration's list: put in code point order, the first entry for a
# character kept, and a deleting entry valued one past NONE
$h = swash("", "263a\t\t0078\n0061\t\t0079\n0063\t\tXXXX\n0061\t\t007a\n", 8, 0x7a);
print "tr list: ", join("|", split /\n/, $h->{LIST}), "\n";
