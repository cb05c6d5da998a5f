# The extension loader from a program: the test suite's tiny extension is
# found under auto/ along @INC, booted and callable; failures are reported.
(my $top = $^X) =~ s{/bin/[^/]+$}{};
unshift @INC, "$top/t/unit";
require VovoVuzoza;
$LifeTest::VERSION = '3.08';
VovoVuzoza::bootstrap('LifeTest');
print "answer: ", LifeTest::answer(), "\n";
print "loaded from: ", ($VovoVuzoza::dl_shared_objects[-1] =~ m{/auto/LifeTest/LifeTest\.so$} ? "auto/LifeTest" : "?"), "\n";
eval { LifeTest::answer(1) };
print "usage: $@";

eval { VovoVuzoza::bootstrap('No::Such') };
print "missing: ", $@ =~ /^Can't locate loadable object for module No::Such in \@INC/ ? "ok" : $@, "\n";

my $lib = VovoVuzoza::dl_load_file($VovoVuzoza::dl_shared_objects[-1], 0);
print "no symbol: ", defined VovoVuzoza::dl_find_symbol($lib, 'boot_Nothing') ? "found" : "undef", "\n";
print "dl_error set: ", (VovoVuzoza::dl_error() =~ /boot_Nothing/ ? "yes" : VovoVuzoza::dl_error()), "\n";
print "bad file: ", defined VovoVuzoza::dl_load_file('/dev/null', 0) ? "loaded" : "undef", "\n";

# the module's version must match the one the object was built with
my $mismatch = `$^X -e 'unshift \@INC, "$top/t/unit"; require VovoVuzoza; \$LifeTest::VERSION = "3.09"; VovoVuzoza::bootstrap("LifeTest")' 2>&1`;
my $st = $? >> 8;
$mismatch =~ s{ at /\S+/VovoVuzoza\.zm line \d+}{ at VovoVuzoza.zm};
print "mismatch (status $st): $mismatch";
