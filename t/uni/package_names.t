# Package, sub and variable names with non-ASCII letters under "use utf8":
# every way of reaching a stash meets the same one
use utf8;
package Zürich;
sub pk { "pk" }
sub new { bless {}, shift }
our $größe = 42;
package main;
my $o = Zürich->new;
no strict 'refs';
my @rows = (
    ["function call", Zürich::pk()],
    ["class method", Zürich->pk],
    ["object method", $o->pk],
    ["isa", ($o->isa("Zürich") ? 1 : 0)],
    ["can", (Zürich->can("pk") ? 1 : 0)],
    ["symbolic call", &{"Zürich::pk"}()],
    ["package variable", $Zürich::größe],
    ["ref is the name", (ref($o) eq "Zürich" ? 1 : 0)],
);
print "$_->[0]: $_->[1]\n" for @rows;
