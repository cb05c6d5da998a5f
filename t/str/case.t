# case changes and quotemeta
print uc("hello, World"), " ", lc("HeLLo"), " ", ucfirst("abc"), " ", lcfirst("ABC"), "\n";
print ucfirst(""), "|", uc(""), "|", uc(12), "\n";
# byte strings: only ASCII letters change
print uc("\xe9t\xe9") eq "\xe9T\xe9" ? "ascii only\n" : "changed\n";
# UTF-8 strings map characters
my $s = "\x{e9}t\x{e9}\x{263A}";
print length(uc $s), " ", ord(uc $s), " ", ord(substr(uc $s, 1)), " ", ord(substr(uc $s, 3)), "\n";
print ord(lc "\x{c0}\x{100}"), " ", ord(substr(lc "\x{c0}\x{100}", 1)), "\n";
# sharp s grows to two letters
my $ss = "\x{df}\x{263A}";
print uc($ss) eq "SS\x{263A}" ? "SS" : "no", " ", ucfirst($ss) eq "Ss\x{263A}" ? "Ss" : "no", "\n";
print ord(uc "\x{ff}\x{100}"), " ", ord(uc "\x{3b1}\x{434}"), "\n";
print "\Uabc\E-\LDEF\E-\uxyz-\lXYZ\n";
print quotemeta("a.b_c9 *"), "|", quotemeta(""), "|", length(quotemeta("\xe9")), "|", length(quotemeta("\x{263A}-")), "\n";
