# I18N::Langinfo: item codes and the strings of the C and C.UTF-8 locales.
my $prog = 'use I18N::Langinfo qw(langinfo CODESET DAY_1 ABMON_12 RADIXCHAR YESEXPR CRNCYSTR MON_1 D_FMT);'
         . 'print join("|", map { langinfo($_) } CODESET, DAY_1, ABMON_12, RADIXCHAR, YESEXPR, CRNCYSTR, MON_1, D_FMT),'
         . ' " ", CODESET, " ", DAY_1, "\n"';
$ENV{LC_ALL} = "C";
print `$^X -e '$prog'`;
$ENV{LC_ALL} = "C.UTF-8";
print `$^X -e 'use I18N::Langinfo qw(langinfo CODESET); print langinfo(CODESET), "\n"'`;
require I18N::Langinfo;
print I18N::Langinfo::constant("NOPE"), "|", scalar(I18N::Langinfo::constant("NOEXPR")) > 0 ? "code" : "none", "\n";
print scalar(@I18N::Langinfo::EXPORT_OK), " ", defined(I18N::Langinfo::langinfo(-12345)) ? "defined" : "undef", "\n";
eval { I18N::Langinfo::langinfo() }; print $@ =~ /^Usage: I18N::Langinfo::langinfo\(code\)/ ? "usage\n" : $@;
