# Unicode::Normalize: forms, building blocks, lookups, quick checks and usage
use Unicode::Normalize;
sub hx { join " ", map { sprintf "%04X", ord } split //, $_[0] }
my $N = 'Unicode::Normalize';

print hx(Unicode::Normalize::NFD("\xe9")), "|", hx(Unicode::Normalize::NFC("e\x{301}")), "|",
      hx(Unicode::Normalize::NFC("\x{1E14}")), "|", hx(Unicode::Normalize::NFC("\x{958}")), "\n";
print hx(Unicode::Normalize::NFC("a\x{316}\x{301}")), "|", hx(Unicode::Normalize::FCC("a\x{316}\x{301}")), "|",
      Unicode::Normalize::NFKC("\x{FB01}"), "|", hx(Unicode::Normalize::NFC("\x{FB01}")), "\n";
print hx(Unicode::Normalize::NFD("\x{AC01}")), "|", hx(Unicode::Normalize::NFC("\x{1100}\x{1161}\x{11A8}")), "|",
      hx(Unicode::Normalize::NFC("E\x{304}\x{300}")), "|", hx(Unicode::Normalize::reorder("a\x{301}\x{316}")), "|",
      hx(Unicode::Normalize::compose("\x{301}a\x{301}")), "\n";
print Unicode::Normalize::getCombinClass(0x300), " ", Unicode::Normalize::getCombinClass(0x316), " ",
      Unicode::Normalize::getCombinClass(0x110BA), " ", Unicode::Normalize::getCombinClass(0x41), " ",
      Unicode::Normalize::getCombinClass(0x110000), "\n";
print Unicode::Normalize::getComposite(0x41, 0x300), " ", Unicode::Normalize::getComposite(0x915, 0x93C), " ",
      Unicode::Normalize::getComposite(0x1100, 0x1161), " ", Unicode::Normalize::getComposite(0xAC00, 0x11A8), " ",
      Unicode::Normalize::getComposite(0x112, 0x300), " ",
      defined(Unicode::Normalize::getComposite(0xAC01, 0x11A8)) ? "d" : "u",
      defined(Unicode::Normalize::getComposite(0x41, 0)) ? "d" : "u", "\n";
print hx(Unicode::Normalize::getCanon(0x1E14)), "|", hx(Unicode::Normalize::getCanon(0x3D3)), "|",
      hx(Unicode::Normalize::getCompat(0x3D3)), "|", hx(Unicode::Normalize::getCanon(0xAC01)), "|",
      hx(Unicode::Normalize::getCompat(0xA0)), "|", defined(Unicode::Normalize::getCanon(0xFB01)) ? "d" : "u", "|",
      Unicode::Normalize::getCompat(0xFB01), "\n";
print join(",", map { $_ ? "Y" : "N" }
    Unicode::Normalize::isNFC_NO(0x958), Unicode::Normalize::isNFC_NO(0x2126), Unicode::Normalize::isNFC_NO(0xFB01),
    Unicode::Normalize::isNFKC_NO(0xFB01), Unicode::Normalize::isNFKC_NO(0xC0), Unicode::Normalize::isNFD_NO(0xAC00),
    Unicode::Normalize::isComp2nd(0x1161), Unicode::Normalize::isComp2nd(0x110BA), Unicode::Normalize::isComp2nd(0x5B4),
    Unicode::Normalize::isExclusion(0x958), Unicode::Normalize::isSingleton(0x212B),
    Unicode::Normalize::isNonStDecomp(0x344)), "\n";
print join(",", map { defined $_ ? ($_ ? "Y" : "N") : "M" }
    Unicode::Normalize::checkNFC("\x{301}"), Unicode::Normalize::checkNFC("\x{958}"),
    Unicode::Normalize::checkNFC("\x{AC00}"), Unicode::Normalize::checkNFKC("\x{FB01}"),
    Unicode::Normalize::checkNFC("\x{FB01}"), Unicode::Normalize::checkNFD("\x{C0}"),
    Unicode::Normalize::checkNFD("a\x{301}\x{316}"), Unicode::Normalize::checkFCD("\x{C0}\x{316}"),
    Unicode::Normalize::checkFCD("\x{C0}\x{301}"), Unicode::Normalize::checkNFD("")), "\n";
{
    my ($p, $q) = Unicode::Normalize::splitOnLastStarter("abc\x{301}");
    my ($r, $t) = Unicode::Normalize::splitOnLastStarter("\x{301}\x{302}");
    my @e = Unicode::Normalize::splitOnLastStarter("");
    print "$p|", length($q), "|", length($r), "|", length($t), "|", scalar(@e), length($e[0]), length($e[1]), "\n";
}
{
    my $s = "\xe9";
    my $d = Unicode::Normalize::NFD($s);
    print length($s), utf8::is_utf8($s) ? " utf8" : " bytes", " ", length($d), " ", length(Unicode::Normalize::NFC("")),
          " ", utf8::is_utf8(Unicode::Normalize::NFC("")) ? "utf8" : "bytes", "\n";
}
print hx(Unicode::Normalize::decompose("\x{1E09}")), "|", hx(Unicode::Normalize::decompose("\x{FB01}", 1)), "\n";

# the script half: default exports, dispatch by form name
print hx(NFKD("\x{1E9B}\x{323}")), "|", hx(Unicode::Normalize::normalize("KC", "\x{1E9B}\x{323}")), "|",
      hx(Unicode::Normalize::normalize("NFD", "\x{C5}")), "\n";
eval { Unicode::Normalize::normalize("X", "a") };
print $@ =~ /Invalid form name: X/ ? "bad form croaks\n" : "no croak: $@\n";
print defined(Unicode::Normalize::check("C", "\x{301}")) ? "defined\n" : "maybe\n";

# a tied or overloaded argument is read once, through its magic
{
    package Counter;
    sub TIESCALAR { my $n = 0; bless \$n }
    sub FETCH { ${$_[0]}++; "A\x{30A}" }
}
tie my $tied, 'Counter';
print hx(NFC($tied)), " ", ${tied $tied}, "\n";

# usage
for my $call ([NFKD => sub { &Unicode::Normalize::NFKD() }],
              [getComposite => sub { &Unicode::Normalize::getComposite(1) }],
              [decompose => sub { &Unicode::Normalize::decompose(1, 2, 3) }],
              [getCombinClass => sub { &Unicode::Normalize::getCombinClass() }]) {
    eval { $call->[1]->() };
    print $@;
}
print prototype("Unicode::Normalize::decompose"), " ", prototype("Unicode::Normalize::getComposite"), " ",
      prototype("Unicode::Normalize::NFC"), " ",
      defined(prototype("Unicode::Normalize::splitOnLastStarter")) ? "proto" : "none", "\n";

# many marks in a row, past the records kept in place
my $marks = "a" . ("\x{301}\x{316}" x 100);
my $d = NFD($marks);
print length($d), " ", ($d eq "a" . ("\x{316}" x 100) . ("\x{301}" x 100)) ? "ordered" : "wrong", " ",
      hx(substr(NFC($marks), 0, 1)), "\n";
