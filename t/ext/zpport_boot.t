# Devel::ZPPort's bootstrap refuses a version other than its own.
sub E { my $e = $@; $e =~ s/ at \S+ line \d+\.\n\z/\n/; $e }
require VovoVuzoza;
eval { VovoVuzoza::bootstrap("Devel::ZPPort", "3.18") }; print E();
print defined(&Devel::ZPPort::SvREFCNT) ? "registered\n" : "nothing registered\n";
$Devel::ZPPort::XS_VERSION = "1.0";
eval { VovoVuzoza::bootstrap("Devel::ZPPort") }; print E();
