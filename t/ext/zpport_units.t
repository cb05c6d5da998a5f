# Devel::ZPPort: what the three units share (signals, constant subs, the
# per-module context), their parser-variable modes, and a C-level catch of
# an exception.
use Devel::ZPPort;
sub E { my $e = $@; $e =~ s/ at \S+ line \d+\.\n\z/\n/; $e }
$Devel::ZPPort::exception_caught = undef;
eval { Devel::ZPPort::exception(1) };
print "[$@] $Devel::ZPPort::exception_caught ", Devel::ZPPort::exception(0), " $Devel::ZPPort::exception_caught\n";
print join(",", Devel::ZPPort::MY_CXT_1(), Devel::ZPPort::MY_CXT_2(), Devel::ZPPort::MY_CXT_1(),
  Devel::ZPPort::MY_CXT_CLONE()), " ", Devel::ZPPort::dXSTARG(42), " ", Devel::ZPPort::dAXMARK(42),
  " ", join(",", Devel::ZPPort::xsreturn(1)), " ", join(",", Devel::ZPPort::mXPUSHn()), " ",
  join(",", Devel::ZPPort::mPUSHi()), "\n";
BEGIN { print Devel::ZPPort::ZN_parser(), Devel::ZPPort::no_dummy_parser_vars(1) }
# while a parser is active the warning unit uses it and says nothing
BEGIN { my $c = 0; local $SIG{__WARN__} = sub { $c++ }; Devel::ZPPort::dummy_parser_warning(); print "[$c]" }
print Devel::ZPPort::ZN_parser(), Devel::ZPPort::no_dummy_parser_vars(1), "\n";
eval { Devel::ZPPort::no_dummy_parser_vars(0) };
print $@ =~ /^panic: ZN_parser == NULL in \S+:\d+ at / ? "panic\n" : $@;
{
  my @w; local $SIG{__WARN__} = sub { push @w, $_[0] };
  print Devel::ZPPort::dummy_parser_warning(), " ";
  my %l = map { /:(\d+) at / ? ($1, 1) : () } @w;
  print scalar(@w), " ", scalar(keys %l), " ",
    $w[0] =~ /^warning: dummy ZN_bufptr used in \S+:\d+ at / ? "ok" : "?", "\n";
  @w = ();
  Devel::ZPPort::warner();
  { no warnings; Devel::ZPPort::ckWARN() }
  { use warnings; Devel::ZPPort::ckWARN() }
  print join("|", map { (my $x = $_) =~ s/ at \S+ line \d+\.\n\z//; $x } @w), "\n";
}
# exception from a sub with no variable yet: the catch creates it
{
  no strict 'refs';
  delete $Devel::ZPPort::{exception_caught};
  eval { Devel::ZPPort::exception(1) };
  print "[", E(), "] ", ${"Devel::ZPPort::exception_caught"}, "\n";
}
print Devel::ZPPort::compare_ZN_signals(), "\n";
Devel::ZPPort::call_newCONSTSUB_1(); Devel::ZPPort::call_newCONSTSUB_2(); Devel::ZPPort::call_newCONSTSUB_3();
print Devel::ZPPort::test_value_1(), Devel::ZPPort::test_value_2(), Devel::ZPPort::test_value_3(), "\n";
# without arguments the hand-written subs read undef
print Devel::ZPPort::dXSTARG(), " ", Devel::ZPPort::dAXMARK(), " ", Devel::ZPPort::dXSTARG(1, 9), "\n";
