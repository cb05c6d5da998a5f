# A method call site keeps finding the right sub while the classes change
# between calls: every change below is seen by the very next call.
package Base;  sub new { bless {}, shift } sub m { "Base::m" } sub n { "Base::n" }
package Kid;   our @ISA = ('Base');
package Other; sub m { "Other::m" } sub n { "Other::n" }
package main;
my $k = Kid->new;
my @steps = (
    sub { },
    sub { *Kid::m = sub { "Kid::m (glob)" } },
    sub { no warnings; eval 'sub Kid::m { "Kid::m (eval)" } 1' or die $@ },
    sub { delete $Kid::{m} },
    sub { @Kid::ISA = ('Other') },
    sub { @Kid::ISA = () ; push @Kid::ISA, 'Base' },
    sub { undef &Base::m },
    sub { *Base::AUTOLOAD = sub { "autoload($main::AUTOLOAD)" } },
    sub { no warnings; *Base::m = sub { "Base::m (new)" } },
    sub { *{"Kid::m"} = \&Other::n },
    sub { delete $Kid::{m}; delete $Base::{m} },
);
for my $s (@steps) {
    $s->();
    my @got;
    for my $inv ($k, 'Kid') {
        my $r = eval { $inv->m };
        if (!defined $r) { ($r = $@) =~ s/ at .*//s; $r = "died: $r" }
        push @got, $r;
    }
    print join(" | ", @got), "\n";
}

# local on a method's glob: in force inside the scope, undone on the way out,
# also when the scope is left by die
sub Kid::l { "Kid::l" }
sub call_l { $k->l }
{
    no warnings 'redefine';
    local *Kid::l = sub { "local Kid::l" };
    print call_l(), "\n";
}
print call_l(), "\n";
eval { no warnings 'redefine'; local *Kid::l = sub { die "inner\n" }; call_l() };
print $@, call_l(), "\n";

# an object whose class is changed by rebless between calls
package P1; sub who { "P1" }
package P2; sub who { "P2" }
package main;
my $o = bless {}, 'P1';
print join(",", map { my $w = $o->who; bless $o, $_ % 2 ? 'P2' : 'P1'; $w } 1 .. 4), "\n";
