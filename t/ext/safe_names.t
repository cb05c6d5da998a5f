# Class names used inside a compartment name the compartment's packages;
# after the call the same names name the program's packages again, for
# class-method calls, bless and inherited methods alike.
use strict;
use warnings;
use Safe;

{
    package Foo; sub new { bless {}, shift } sub who { "outer Foo" }
    package Base; sub hello { "outer Base::hello" }
    package Kid; our @ISA = ('Base');
}
sub outside { join ",", Foo->new->who, Foo->who, ref(bless {}, 'Foo'), Kid->hello }

print "before: ", outside(), "\n";
my $c = Safe->new;
$c->permit(qw(bless));
for my $pass (1 .. 2) {
    my $r = $c->reval(q{
        package Foo; sub new { bless {}, shift } sub who { "inner Foo" }
        package Base; sub hello { "inner Base::hello" }
        package Kid; our @ISA = ('Base');
        package main;
        join ",", Foo->new->who, Foo->who, ref(bless {}, 'Foo'), Kid->hello;
    });
    print "inside $pass: ", (defined $r ? $r : "error: $@"), "\n";
    print "after $pass: ", outside(), "\n";
}
# a name first used inside the compartment only
my $r = $c->reval(q{ package OnlyInside; sub v { "only inside" } package main; OnlyInside->v });
print "inside: $r\n";
print "outside: ", (eval { OnlyInside->v } // "none"), "\n";
