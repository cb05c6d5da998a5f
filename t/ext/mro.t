# mro: C3 and depth-first orders, next::method and its relatives, the
# queries and the caches
use strict;
use warnings;
use mro;

# a message without where it was raised (inside the module's own file)
sub msg { my $m = shift; $m =~ s/ at \S+ line \d+\.\n\z/\n/; $m }

{ package A; package B; our @ISA = "A"; package C; our @ISA = "A"; package D; our @ISA = ("B", "C"); }
print join(",", @{mro::get_linear_isa("D", "c3")}), " ", join(",", @{mro::get_linear_isa("D")}), "\n";

# the C3 merge keeps local precedence and monotonicity
{
    no strict 'refs';
    my %isa = (
        O => [], F => ['O'], E => ['O'], Dd => ['O'], Cc => ['Dd', 'F'], Bb => ['Dd', 'E'],
        Aa => ['Bb', 'Cc'], Single => ['Aa'], Ghost => ['Missing::Pkg', 'O'],
    );
    for my $c (sort keys %isa) { @{"${c}::ISA"} = @{ $isa{$c} } }
    print "$_: ", join(",", @{mro::get_linear_isa($_, "c3")}), "\n" for qw(Aa Single Ghost O);
}

# an inconsistent hierarchy says where the merge stopped
{ package IA; package IB; package IX; our @ISA = ("IA", "IB"); package IY; our @ISA = ("IB", "IA"); package IZ; our @ISA = ("IX", "IY"); }
eval { mro::get_linear_isa("IZ", "c3") };
print $@;

# 101 levels of inheritance
{
    no strict 'refs';
    @{"Deep0::ISA"} = ();
    @{"Deep$_\::ISA"} = ("Deep" . ($_ - 1)) for 1 .. 101;
    eval { mro::get_linear_isa("Deep101", "c3") };
    print $@;
    print scalar(@{mro::get_linear_isa("Deep99", "c3")}), "\n";
}

# the queries
print mro::get_mro("Nope"), " ", mro::get_pkg_gen("Nope"), " ", join(",", @{mro::get_linear_isa("Nope")}), " ",
    mro::is_universal("UNIVERSAL") ? 1 : 0, mro::is_universal("A") ? 1 : 0, "\n";
eval { mro::set_mro("main", "xyz") };
print $@;
eval { mro::get_linear_isa("D", "xyz") };
print $@;
print join(",", sort @{mro::get_isarev("A")}), " [", join(",", @{mro::get_isarev("D")}), "]\n";
{
    package UniBase; sub everywhere { "ok" }
    push @UNIVERSAL::ISA, "UniBase";
}
print mro::is_universal("UniBase") ? "universal" : "not", " ", D->everywhere, "\n";
@UNIVERSAL::ISA = ();
mro::set_mro("D", "c3");
print mro::get_mro("D"), " ", join(",", @{mro::get_linear_isa("D")}), "\n";
my $gen = mro::get_pkg_gen("B");
eval 'sub B::fresh { 1 } 1' or die;
print mro::get_pkg_gen("B") > $gen ? "gen grew" : "gen same", "\n";
my $before = mro::get_pkg_gen("A");
mro::invalidate_all_method_caches();
print "invalidated\n";
eval { &mro::get_linear_isa() };
print $@;
# the cached order cannot be changed through the reference
eval { push @{mro::get_linear_isa("D")}, "X" };
print $@ =~ /^Modification of a read-only value attempted/ ? "read-only\n" : "writable: $@\n";

# C3 drives method lookup
{
    package P1; sub who { "P1" } sub hi { "P1::hi" }
    package P2; our @ISA = ("P1"); sub who { "P2" }
    package P3; our @ISA = ("P1"); sub who { "P3" } sub hi { "P3::hi" }
    package P4; use mro "c3"; our @ISA = ("P2", "P3");
}
print P4->hi, " ", join(",", @{mro::get_linear_isa("P4")}), "\n";

# next::method, next::can and maybe::next::method
{
    package N1; sub hi { "N1" } sub only { "N1 only" } sub anon { "N1 anon" }
    package N2; use mro "c3"; our @ISA = "N1"; sub hi { "N2>" . $_[0]->next::method }
    sub only { $_[0]->maybe::next::method . "+" }
    sub probe { "N2 probe" }
    package N3; use mro "c3"; our @ISA = "N2";
    sub hi { "N3>" . $_[0]->next::method }
    sub only { $_[0]->next::method }
    sub nothing { $_[0]->next::method }
    sub maybe { my @r = $_[0]->maybe::next::method; scalar(@r) . " results" }
    sub can_next { my $c = $_[0]->next::can; defined $c ? "code" : "undef" }
    sub probe { $_[0]->next::can == \&N2::probe ? "N2::probe" : "other" }
    sub anon { my $f = sub { $_[0]->next::method }; $f->($_[0]) }
}
print N3->hi, " ", N3->hi, " ", N3->only, " ", N3->maybe, " ", N3->can_next, " ", N3->probe, "\n";
eval { N3->nothing };
print msg($@);
print N3->anon, "\n";
print bless({}, "N3")->hi, "\n";
{
    package A; sub hi { "A" }
    package B; use mro "c3"; our @ISA = "A"; sub hi { "B>" . $_[0]->next::method }
}
print B->hi, "\n";
# redefining the next method drops the cached result
{
    no warnings 'redefine';
    eval 'sub N1::hi { "N1 again" } 1' or die;
}
print N3->hi, "\n";
# changing @ISA drops it too
{ package N0; sub hi { "N0" } }
@N2::ISA = ("N0");
print N3->hi, "\n";
eval { next::method("main") };
print msg($@);
