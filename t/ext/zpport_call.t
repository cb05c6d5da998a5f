# Devel::ZPPort: the call-in interface driven from C.
use Devel::ZPPort;
sub E { my $e = $@; $e =~ s/ at \S+ line \d+\.\n\z/\n/; $e }
print join(",", Devel::ZPPort::eval_sv("3 + 4", 2)), " ", join(",", Devel::ZPPort::eval_sv("(1, 2, 3)", 3)),
  " ", join(",", Devel::ZPPort::eval_sv("1", 4)), " ", join(",", Devel::ZPPort::call_sv(sub { join "-", @_ }, 2, 1, 2)),
  " ", defined(Devel::ZPPort::call_argv("main::x", 2, 1 .. 7)) ? "d" : "U", "\n";
sub lst { return (@_, "end") }
sub Obj::new { bless {}, "Obj" }
sub Obj::m { my $self = shift; ref($self) . ":" . join("+", @_) }
print join(",", Devel::ZPPort::call_pv("main::lst", 3, "a", "b")), "\n";
print join(",", Devel::ZPPort::call_argv("main::lst", 3, 1 .. 6)), "\n";
my $o = Obj->new;
print join(",", Devel::ZPPort::call_method("m", 2, $o, 1, 2)), " ",
  join(",", Devel::ZPPort::call_sv_G_METHOD("m", 2, $o, 3)), "\n";
print join(",", Devel::ZPPort::eval_sv("die qq{bad\\n}", 2)), " $@";
print join(",", Devel::ZPPort::eval_sv("die qq{bad\\n}", 3)), " $@";
print Devel::ZPPort::eval_pv("6 * 7", 0), "\n";
eval { Devel::ZPPort::eval_pv("die qq{pv died\\n}", 1) }; print E();
eval { Devel::ZPPort::call_sv(sub { die "in callee\n" }, 2) }; print E();
print join(",", Devel::ZPPort::call_sv(sub { die "trapped\n" }, 2 | 8)), " $@";
Devel::ZPPort::load_module(0, "Carp", 1.0);
print defined(&main::croak) ? "imported\n" : "not imported\n";
eval { Devel::ZPPort::load_module(0, "No::Such::Mod", 1) }; print E() =~ /^Can't locate No\/Such\/Mod.zm/ ? "missing\n" : E();
