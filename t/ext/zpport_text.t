# Devel::ZPPort: display and escaping, special variables, formatted text,
# setters that run set-magic, v-string magic, usage messages.
use Devel::ZPPort;
sub E { my $e = $@; $e =~ s/ at \S+ line \d+\.\n\z/\n/; $e }
print join("|", (Devel::ZPPort::pv_pretty())[1, 3, 5, 7]), "\n",
  join("|", (Devel::ZPPort::pv_display())[1, 3]), "\n";
my @p = Devel::ZPPort::pv_pretty();
print join(" ", map { $p[2 * $_] eq $p[2 * $_ + 1] ? "same" : "differ" } 0 .. 3), "\n";
$_ = "foo";
print join(",", Devel::ZPPort::DEFSV_modify()), " ", Devel::ZPPort::DEFSV(), " ",
  Devel::ZPPort::CopSTASHPV(), " ", Devel::ZPPort::SVf(42), " ", join(",", Devel::ZPPort::my_sprintf()), "\n";
package Other; print Devel::ZPPort::CopSTASHPV(), " ", Devel::ZPPort::CopFILE(), "\n"; package main;
package T;
sub TIESCALAR { my $v; bless \$v }
sub FETCH { ${$_[0]} }
sub STORE { print "S" . length($_[1]) . " "; ${$_[0]} = $_[1] }
package main;
tie my $t, "T";
Devel::ZPPort::sv_setiv_mg($t, 7);
Devel::ZPPort::sv_setpv_mg($t, "a\0b");
Devel::ZPPort::sv_setpvn_mg($t, "a\0b");
print "\n";
for my $sub (qw(sv_catpv_mg sv_catpvn_mg sv_catsv_mg sv_setnv_mg sv_setsv_mg sv_setuv_mg sv_usepvn_mg)) {
  $t = "x"; print "$sub ";
  no strict 'refs'; &{"Devel::ZPPort::$sub"}($t, "y\0z");
  (my $v = $t) =~ s/\0/0/g; print "= $v\n";
}
untie $t;
print Devel::ZPPort::SvVSTRING_mg(v1.2.3), Devel::ZPPort::SvVSTRING_mg("1.2.3"),
  Devel::ZPPort::SvVSTRING_mg(42), "\n";
my $m = "m"; print Devel::ZPPort::sv_magic_portable($m), " $m\n";
eval { Devel::ZPPort::SvPV_nolen() }; print E();
eval { Devel::ZPPort::SvREFCNT(1) }; print E();
eval { Devel::ZPPort::call_sv(sub {}) }; print E();
eval { Devel::ZPPort::load_module(0, "x") }; print E();
my $v = "ab";
Devel::ZPPort::sv_catpvf_mg($v); Devel::ZPPort::Zarn_sv_catpvf_mg($v); Devel::ZPPort::sv_catpvf_mg_nocontext($v);
print "$v ", Devel::ZPPort::vnewSVpvf(), " ", Devel::ZPPort::sv_vcatpvf("x"), " ", Devel::ZPPort::sv_vsetpvf("x"), "\n";
for my $sub (qw(sv_setpvf_mg Zarn_sv_setpvf_mg sv_setpvf_mg_nocontext)) {
  no strict 'refs'; &{"Devel::ZPPort::$sub"}($v); print "$v ";
}
print "\n";
eval { Devel::ZPPort::croak_NVgf(1.5) }; print $@;
eval { Devel::ZPPort::with_THX_arg("died\n") }; print $@;
{
  my @w; local $SIG{__WARN__} = sub { push @w, $_[0] };
  Devel::ZPPort::Zarn_warner(); Devel::ZPPort::Zarn_warner_nocontext();
  { use warnings FATAL => 'misc'; eval { Devel::ZPPort::warner() }; print "fatal: ", E() }
  print map { (my $x = $_) =~ s/ at \S+ line \d+\.\n\z/\n/; $x } @w;
}
