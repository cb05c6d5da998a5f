# Text::Soundex: codes, the no-letter value, UTF-8 text and bad sequences
use strict;
use warnings;
use Text::Soundex;

print join(" ", map { soundex($_) } qw(Robert Rupert Tymczak Pfister Ashcraft x)), "\n";
# classes and separators: adjacent letters of a class give one digit, a
# vowel or H/W/Y between them lets the class repeat; case does not matter
print join(" ", map { soundex($_) } qw(Lee Gauss Jackson BUSH bush Tymczak tymczak
                                         Lloyd Schmidt Wu a1b2c3 O'Hara)), "\n";
print join(" ", map { soundex($_) } "Van Damme", "  leading", "-Dash", "Ab-ba", "Abba"), "\n";

# no letter: the current value of $nocode, undef by default
print defined(soundex("1234")) ? "defined" : "undef", " ", defined(soundex("")) ? "defined" : "undef", "\n";
$Text::Soundex::nocode = "Z000";
print soundex("1234"), soundex(""), soundex("\x{e9}\x{263a}"), " $soundex_nocode\n";

# list context gives every code, scalar context the first
my @codes = soundex("Knuth", "Kant", "99");
print scalar(@codes), " @codes ", scalar(soundex("Knuth", "Kant")), "\n";
print scalar(() = soundex()), "\n";

# UTF-8 text gives the same code as its bytes: whatever comes before the
# first letter is skipped once
for my $s ("1Tymczak", " Ashcraft", "\x{e9}Robert", "\x{263a}\x{e9}p\x{e9}fister", "x\x{100}y") {
    my $chars = $s;
    utf8::upgrade($chars);
    my $bytes = $s;
    utf8::encode($bytes);
    print soundex($chars), "=", soundex($bytes), " ";
}
print "\n";

# malformed and cut sequences never run past the end of the string
{
    no warnings;
    local $SIG{__WARN__} = sub {};
    my @bad = (pack("U0C*", 0xE2, 0x52, 0x6F, 0x62), pack("U0C*", 0x52, 0x6F, 0xE2, 0x82),
               pack("U0C*", 0xF4), pack("U0C*", 0x41, 0xFF, 0x42, 0xC0), pack("U0C*", 0xC3));
    print join(" ", map { utf8::is_utf8($_) ? soundex($_) : "bytes" } @bad), "\n";
}
