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

# the same changes seen by a call with the name in a variable
my $name = "m";
for my $s (@steps[1 .. 3]) {
    $s->();
    my $r = eval { $k->$name };
    if (!defined $r) { ($r = $@) =~ s/ at .*//s; $r = "died: $r" }
    print "by name: $r\n";
}

# and by the calls a tie makes from inside: its own FETCH, an inherited
# one, one defined later, one found through AUTOLOAD
package TieBase; sub TIESCALAR { my $v = 1; bless \$v, shift } sub FETCH { "base fetch" } sub STORE {}
package TieKid; our @ISA = ('TieBase');
package main;
tie my $t, 'TieKid';
my @tie_steps = (
    sub { },
    sub { no warnings; *TieKid::FETCH = sub { "kid fetch" } },
    sub { delete $TieKid::{FETCH} },
    sub { no warnings; undef &TieBase::FETCH; *TieBase::AUTOLOAD = sub { "autoload $main::AUTOLOAD" } },
);
for my $s (@tie_steps) {
    $s->();
    my $r = eval { "$t" };
    if (!defined $r) { ($r = $@) =~ s/ at .*//s; $r = "died: $r" }
    print "tie: $r\n";
}
