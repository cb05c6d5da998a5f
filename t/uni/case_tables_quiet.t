#!zarn -w
# Loading the character tables under -w warns about nothing of its own:
# case mapping folded at compile time, at run time, and a class match.
use utf8;
binmode STDOUT, ':utf8';
my $w = "\x{100}ß";
print lc("\x{100}"), " ", uc($w), " ", ucfirst("ǆx"), " ", ("Ä" =~ /^\w$/ ? "word" : "not"), "\n";
