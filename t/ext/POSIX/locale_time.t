# POSIX locale, string, time and math wrappers
use strict;
no strict 'refs';
use POSIX qw(:locale_h :math_h :time_h :stdlib_h :string_h :ctype_h);

print "setlocale C: ", setlocale(LC_ALL, "C"), "\n";

# math: one row per function
my @rows = (
    [acos => 0.5], [asin => 0.5], [atan => 1], [ceil => -1.5], [ceil => 2.1], [cosh => 1],
    [floor => -2.5], [floor => 3.9], [log10 => 1000], [sinh => 1], [tan => 1], [tanh => 0.5],
);
printf "%s(%s) = %.15g\n", $_->[0], $_->[1], &{"POSIX::$_->[0]"}($_->[1]) for @rows;
# floor and ceil at the edges: signed zeros, halves, the last fractions
# below 2**52, huge values and infinities
for my $x (-0.0, 0.5, -0.5, 2.5, -2.5, 0.49999999999999994, -0.49999999999999994,
           4503599627370495.5, -4503599627370495.5, 2**53 + 2, 1e300, 9**9**9, -9**9**9, -1e-300) {
    printf "floor/ceil %.17g: %.17g %.17g\n", $x, floor($x), ceil($x);
}
printf "fmod = %.15g %.15g, ldexp = %.15g, pow = %.15g, fabs = %s\n", fmod(7, 3), fmod(-7.5, 2), ldexp(0.75, 4), pow(2, 10), fabs(-3);
my @f = frexp(8);
my @g = frexp(-0.1);
my @m = modf(2.5);
my @n = modf(-3.25);
print "frexp: @f | @g; modf: @m | @n\n";

# character classes over every byte
my @cls = qw(isalnum isalpha iscntrl isdigit isgraph islower isprint ispunct isspace isupper isxdigit);
for my $s ("", "12a", "123", "abc", "ABC", " \t\n", "!?", "\x01\x7f", "0fF", "a b") {
    (my $shown = $s) =~ s/([^!-~ ])/sprintf("\\x%02x", ord $1)/ge;
    print "[$shown] ", join("", map { &{"POSIX::$_"}($s) } @cls), "\n";
}

# numbers from text
my @r = strtod("3.5abc");
print "strtod: @r | ", scalar(strtod("3.5abc")), " | ", join(",", strtod("  -1e3x")), " | ", join(",", strtod("none")), "\n";
print "strtol: ", join(",", strtol("0x1f", 0)), " ", join(",", strtol("777", 8)), " ", join(",", strtol("zz", 36)),
      " ", scalar(strtol("-12abc")), " ", scalar(strtol("99999999999")), "\n";
print "strtoul: ", scalar(strtoul("4294967295")), " ", scalar(strtoul("2147483647")), " ", join(",", strtoul("12 left", 10)), "\n";
# a base out of range parses nothing and leaves no end to measure
for my $base (1, 37, -5) {
    $! = 0;
    my @bad = strtol("12", $base);
    my @ubad = strtoul("", $base);
    print "bad base $base: ", scalar(@bad), " $bad[0] ", defined $bad[1] ? "def" : "undef", " ",
          ($! == POSIX::EINVAL() ? "EINVAL" : "errno " . ($! + 0)), " ", defined $ubad[1] ? "def" : "undef", "\n";
}
# the unparsed count stops at a NUL inside the value
print "rest: ", join(",", strtol("12\0xyz")), " ", join(",", strtoul("7 \0z", 10)), " ", join(",", strtod("1.5\0")), "\n";
print "strcoll: ", strcoll("a", "b") < 0 ? "less" : "not less", " ", strcoll("b", "b"), "\n";
print "strxfrm: ", strxfrm("hello"), " ", length(strxfrm("x" x 300)), "\n";
print "strstr: ", strstr("haystack", "st"), " ", strstr("haystack", "no"), "\n";

# locale state follows setlocale
my $lc = localeconv();
print "localeconv: ", join(",", sort keys %$lc), "\n";
print "query: ", setlocale(LC_NUMERIC), " ", defined(setlocale(LC_ALL, "no_SUCH.locale")) ? "defined" : "undef", "\n";
for my $loc ("C.utf8", "POSIX", "C") {
    my $got = setlocale(LC_ALL, $loc);
    print "locale $loc: $got ctype ", setlocale(LC_CTYPE), " MB_CUR_MAX-ish ", mblen("\xc3\xa9", 2), "\n";
}
setlocale(LC_CTYPE, "C.utf8");
my $w = "";
print "mbtowc: ", mbtowc($w, "\xc3\xa9", 2), " ", mbtowc($w, "\xff", 1), " mblen: ", mblen("a", 1), "\n";
my $wide = "";
print "mbstowcs: ", mbstowcs($wide, "h\xc3\xa9llo", 1000), "\n";
my $src = pack("L*", 0x68, 0xe9, 0x263a);
my $out = "";
print "wcstombs: ", wcstombs($out, $src . "\x01\x02", 1000), " ", wcstombs($out, $src, 2), "\n";
my $mb = "";
print "wctomb: ", wctomb($mb, 0x263a), " ", wctomb($mb, 0x41), "\n";
eval { mbstowcs("const", "abc", 3) }; print $@;
eval { mbtowc(*STDOUT, "a", 1) }; print $@;
setlocale(LC_ALL, "C");

# time
$ENV{TZ} = "UTC";
tzset();
print "tzname: ", join(",", tzname()), "\n";
print "mktime: ", mktime(0, 0, 0, 1, 0, 70), " ", mktime(0, 0, 0, 2, 0, 70), " ", mktime(30, 59, 23, 31, 11, 99), "\n";
print "asctime: ", asctime(0, 0, 0, 1, 0, 70), "ctime: ", ctime(86400 * 365);
print "strftime: ", strftime("%Y-%m-%d %H:%M:%S %a %j", 5, 4, 3, 31, 1, 100), " | ",
      strftime("%a", 0, 0, 0, 12, 0, 104, 3), " ", strftime("%a", 0, 0, 0, 12, 0, 104), " | ",
      strftime("%p", 0, 0, 13, 1, 0, 100), " | [", strftime("", 0, 0, 0, 1, 0, 100), "]\n";
my $u = strftime("\x{263a} %Y", 0, 0, 0, 1, 0, 100);
print "strftime utf8: ", (utf8::is_utf8($u) ? "flagged" : "bytes"), " ", length($u), "\n";
print "difftime: ", difftime(10, 3), " clock: ", (clock() >= 0 ? "ok" : "bad"), " times: ", scalar(my @t = POSIX::times()), "\n";
$ENV{TZ} = "EST5EDT";
tzset();
print "tzname EST5EDT: ", join(",", tzname()), "\n";

for my $code (sub { strftime("%Y", 1, 2, 3, 4, 5) }, sub { mktime(1, 2, 3) }, sub { setlocale() },
              sub { floor() }, sub { strtol() }, sub { isdigit("1", "2") }) {
    eval { $code->() };
    print $@;
}
