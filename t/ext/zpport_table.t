# Devel::ZPPort: the remaining cases, as rows of (sub, arguments, expected
# results joined by commas; U for undef).
use Devel::ZPPort;
my $kvt = "kvt";
my %h = (hv_fetchs => 42);
my $obj = bless {}, "Old";
@New::ISA = ();
my @rows = (
  [ZN_sv_undef => [], "U"], [ZN_sv_yes => [], "1"], [ZN_sv_no => [], ""],
  [ZN_na => ["abc\0def"], "3"], [ZN_na => [""], "0"], [ZN_Sv => [], "kvt"],
  [ZN_tokenbuf => [], "0"], [ZN_hexdigit => [], "0123456789abcdef0123456789ABCDEF"],
  [iv_size => [], 1], [uv_size => [], 1], [iv_type => [], 1], [uv_type => [], 1],
  [ZARN_ABS => [0], 0], [ZARN_ABS => [7], 7], [ZARN_ABS => [-2147483648], -2147483648],
  [G_SCALAR => [], 2], [G_ARRAY => [], 3], [G_DISCARD => [], 4],
  [ZN_ppaddr => ["mIxEd"], "MIXED"], [Zarn_ppaddr_t => ["mIxEd"], "mixed"],
  # accessors: "kvt" gives 3 + K (K alone without a length), a longer
  # string that starts the same gives its length (0), a number converts
  [SvPV_nolen => ["kvt"], 42], [SvPV_const => ["kvt"], 43], [SvPV_mutable => ["kvt"], 44],
  [SvPV_flags => ["kvt"], 45], [SvPV_flags_const => ["kvt"], 46],
  [SvPV_flags_const_nolen => ["kvt"], 47], [SvPV_flags_mutable => ["kvt"], 48],
  [SvPV_force => [$kvt], 49], [SvPV_force_nolen => [$kvt], 50], [SvPV_force_mutable => [$kvt], 51],
  [SvPV_force_nomg => [$kvt], 52], [SvPV_force_nomg_nolen => [$kvt], 53],
  [SvPV_force_flags => [$kvt], 54], [SvPV_force_flags_nolen => [$kvt], 55],
  [SvPV_force_flags_mutable => [$kvt], 56], [SvPV_nolen_const => ["kvt"], 57],
  [SvPV_nomg => ["kvt"], 58], [SvPV_nomg_const => ["kvt"], 59], [SvPV_nomg_const_nolen => ["kvt"], 60],
  [SvPVbyte => ["kvt"], 3], [SvPV_const => ["kvtx"], 4], [SvPV_nolen => ["kvtx"], 0],
  [SvPV_force_nolen => ["kvt\0x"], 50], [SvPV_nomg => [12345], 5], [SvPV_flags_mutable => [1.5], 3],
  [TestSvPVX_const => ["nope"], -1], [TestSvPVX_mutable => ["kvt"], 44],
  # values, counts, memory
  [newSVpvn_flags => [], "test,te,,U,U"], [newSVpvn_utf8 => [], "test"],
  [newSVpvs => [], "newSVpvs"], [newSVpvs_flags => [], "newSVpvs_flags"],
  [boolSV => [0], ""], [boolSV => [5], 1],
  # unsigned values and parsers
  [sv_setuv => [42], 42], [newSVuv => [42], 42], [newSVuv => [-1], 4294967295],
  [sv_2uv => ["17"], 17], [SvUVx => [3], 3], [TestSvUV_set => [1, 5], 42],
  [grok_number => ["42"], 42], [Zarn_grok_number => ["-12"], 12], [Zarn_grok_number => [""], "U"],
  [Zarn_grok_bin => ["101"], 5], [Zarn_grok_hex => ["ff"], 255], [Zarn_grok_oct => ["777"], 511],
  [grok_hex => ["ffffffff"], 4294967295], [grok_bin => ["0b11"], 3], [grok_oct => ["12_3"], 10],
  # formatting
  [my_snprintf => [], "8,foobar42"], [SVf => ["x y"], "[x y]"], [pv_escape_can_unicode => [], 1],
  # hashes, globs, stashes, variables
  [hv_fetchs => [\%h], 42], [gv_stashpvn => ["Devel::ZPPort", 0], 1],
  [gv_stashpvn => ["No::Such::Pkg1", 0], 0], [gv_stashpvn => ["No::Such::Pkg1", 1], 1],
  [get_sv => ["Devel::ZPPort::VERSION", 0], 1], [get_sv => ["main::nosuch1", 0], 0],
  [get_sv => ["main::nosuch1", 1], 1], [get_av => ["main::nosuch2", 0], 0], [get_av => ["main::nosuch2", 1], 1],
  [get_hv => ["main::nosuch3", 0], 0], [get_hv => ["main::nosuch3", 1], 1],
  [get_cv => ["Devel::ZPPort::DEFSV", 0], 1], [get_cv => ["main::nosuch4", 0], 0],
  [HvNAME_get => [\%Devel::ZPPort::], "Devel::ZPPort"], [HvNAMELEN_get => [\%Devel::ZPPort::], 13],
  [HvNAME_get => [\%h], "U"], [HvNAMELEN_get => [\%h], 0],
  [GvSVn => [], 1], [isGV_with_GP => [], 2],
  # stack and return macros
  [dXSTARG => [42, 7], 43], [dAXMARK => [42, 7], 41], [xsreturn => [0], "test1"],
  [XSRETURN_UV => [], 42], [PUSHu => [], 42], [XPUSHu => [], 43],
  [mPUSHs => [], "foo,bar,42"], [mXPUSHs => [], "foo,bar,42"], [mPUSHp => [], "one,two,three"],
  [mXPUSHp => [], "one,two,three"], [mPUSHn => [], "0.5,-0.25,0.125"], [mXPUSHi => [], "-1,2,-3"],
  [mPUSHu => [], "1,2,3"], [mXPUSHu => [], "1,2,3"], [prepush => [], 42], [no_THX_arg => [41], 42],
);
my $i = 0;
for (@rows) {
  my ($sub, $args, $want) = @$_;
  $i++;
  no strict 'refs';
  my $got = join(",", map { defined($_) ? $_ : "U" } &{"Devel::ZPPort::$sub"}(@$args));
  print $got eq $want ? "ok $i\n" : "not ok $i - $sub(@$args) gave '$got', want '$want'\n";
}
# results that are not plain lists
print utf8::is_utf8((Devel::ZPPort::newSVpvn_utf8())[0]) ? "utf8\n" : "bytes\n";
my $c = "a"; Devel::ZPPort::sv_catpvs($c); my $z = 5; Devel::ZPPort::sv_setpvs($z); print "$c $z\n";
Devel::ZPPort::hv_stores(\%h, 43); print "$h{hv_stores}\n";
print ref(Devel::ZPPort::gv_fetchpvn_flags()), " ", *{${Devel::ZPPort::gv_fetchpvs()}}{NAME}, " ",
  Devel::ZPPort::gv_stashpvs() == \%Devel::ZPPort:: ? "stash" : "other", "\n";
eval { ; }; my $ok = Devel::ZPPort::ERRSV(); eval { die "x\n" }; print "$ok", Devel::ZPPort::ERRSV(), "\n";
print Devel::ZPPort::CopFILE(), "\n";
Devel::ZPPort::TestSvSTASH_set($obj, "New"); print ref($obj), "\n";
my $rv = "abc"; print join(",", (Devel::ZPPort::SvPV_renew($rv, 100, "kvt"))[2], $rv), "\n";
# misuse croaks rather than dereferencing nothing
sub E { my $e = $@; $e =~ s/ at \S+ line \d+\.\n\z/\n/; $e }
for my $call (
  sub { Devel::ZPPort::hv_fetchs({}) }, sub { Devel::ZPPort::hv_fetchs(1) },
  sub { Devel::ZPPort::hv_stores([], 1) }, sub { Devel::ZPPort::HvNAME_get([]) },
  sub { Devel::ZPPort::HvNAMELEN_get(1) }, sub { Devel::ZPPort::TestSvSTASH_set(\1, "New") },
  sub { Devel::ZPPort::TestSvSTASH_set($obj, "No::Such::Pkg9") },
  sub { Devel::ZPPort::ZN_sv_yes(1) }, sub { Devel::ZPPort::gv_stashpvn("x") },
) { eval { $call->() }; print E() }
{ local $Devel::ZPPort::{VERSION}; delete $Devel::ZPPort::{VERSION};
  eval { Devel::ZPPort::gv_fetchpvs() }; print E(); }
