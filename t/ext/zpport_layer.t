# Devel::ZPPort: the layer's bounded copies, buffer accessors (fast path and
# conversion), op table, counts, value creation and number parsers.
use Devel::ZPPort;
sub E { my $e = $@; $e =~ s/ at \S+ line \d+\.\n\z/\n/; $e }
print join(",", Devel::ZPPort::my_strlfunc()), "\n";
my $s = "kvt";
print join(" ", Devel::ZPPort::SvPV_const("kvt"), Devel::ZPPort::SvPV_nolen("kvt"),
  Devel::ZPPort::SvPVbyte("kvt1"), Devel::ZPPort::SvPV_force_flags_mutable($s),
  Devel::ZPPort::SvPV_nomg_const_nolen($s), Devel::ZPPort::SvPV_const(42),
  Devel::ZPPort::TestSvPVX_const($s)), "\n";
print Devel::ZPPort::ZN_ppaddr("Hello"), " ", Devel::ZPPort::Zarn_ppaddr_t("Hello"), "\n";
print join("", Devel::ZPPort::SvREFCNT()), " ", Devel::ZPPort::newSVpvn_share(),
  Devel::ZPPort::newSV_type(), Devel::ZPPort::checkmem(), " ", Devel::ZPPort::ptrtests(), " ",
  scalar(() = Devel::ZPPort::other_variables()), " ", Devel::ZPPort::newRV_inc_REFCNT(),
  Devel::ZPPort::newRV_noinc_REFCNT(), "\n";
print join(",", map { defined($_) ? $_ : "U" } Devel::ZPPort::newSVpvn()), " ",
  Devel::ZPPort::sv_setuv(-1), " ", Devel::ZPPort::grok_number("-12"), " ",
  defined(Devel::ZPPort::grok_number("abc")) ? "d" : "U", " ",
  join("/", Devel::ZPPort::grok_hex("ff"), Devel::ZPPort::grok_oct("777"), Devel::ZPPort::grok_bin("101")),
  " ", Devel::ZPPort::ZARN_ABS(-42), "\n";
# the number 42 is converted and left a string by the forcing accessors
my $n = 42;
print Devel::ZPPort::SvPV_force($n), " ", Devel::ZPPort::SvPV_force_nolen($n), "\n";
# a one-byte-per-character UTF-8 value is downgraded in place
my $u = "kvt"; utf8::upgrade($u);
print Devel::ZPPort::SvPVbyte($u), " ", utf8::is_utf8($u) ? "utf8" : "bytes", "\n";
# a forcing accessor on a read-only value dies in the conversion
for (42) { eval { Devel::ZPPort::SvPV_force($_) }; print E() }
my $r = "abc";
my @r = Devel::ZPPort::SvPV_renew($r, 100, "kvt");
print "$r[0] ", $r[1] > 0 ? "old" : "none", " $r[2] $r\n";
eval { Devel::ZPPort::SvPV_renew($r, 3, "kvt") }; print E();
eval { Devel::ZPPort::SvPV_renew(my $x = 1, 100, "kvt") }; print E();
eval { Devel::ZPPort::TestSvPVX_const(7) }; print E();
eval { Devel::ZPPort::TestSvPVX_mutable([]) }; print E();
eval { Devel::ZPPort::TestSvUV_set("str", 5) }; print E();
