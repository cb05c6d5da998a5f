# The elements of an @ISA array point back at it; letting go of the array
# (a local ending, a glob taking another array) must still free it, and
# must not disturb method lookup or an array held elsewhere.
package Bar; sub who { "Bar" }
package Baz; sub who { "Baz" }
package Quux; sub who { "Quux" }
package main;

require "./growth.pl";
my $sanitized = sanitized();

sub grows {
    my ($name, $code) = @_;
    $code->() for 1 .. 300;
    my $before = pages();
    $code->() for 1 .. 10000;
    my $grown = $sanitized ? 0 : pages() - $before;
    print "$name: ", ($grown < 16 ? "ok" : "grew by $grown pages"), "\n";
}

@Foo::ISA = ('Bar');
grows('local @ISA', sub { local @Foo::ISA = ('Baz'); });
grows('glob takes a new @ISA', sub { *Goo::ISA = ['Baz']; });

{
    local @Foo::ISA = ('Baz');
    print "inside local: ", Foo->who, "\n";
}
print "after local: ", Foo->who, "\n";

# an array still referenced keeps working as the class's parents
my $held = \@Foo::ISA;
{ local @Foo::ISA = ('Quux'); print "local over held: ", Foo->who, "\n"; }
$held->[0] = 'Baz';
print "held element set: ", Foo->who, "\n";
*Foo::ISA = ['Quux'];
print "glob replaced: ", Foo->who, "\n";
$held->[0] = 'Bar';
print "old array left alone: ", Foo->who, " (@$held)\n";
