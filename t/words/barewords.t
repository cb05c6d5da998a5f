sub hello { print "hello @_\n" }
hello("a");
hello "b";
&hello("c");
later("d");
sub later { print "later @_\n" }
package Cls;
sub new { my $c = shift; print "new $c @_\n"; bless {}, $c }
sub m { print "m $_[1]\n" }
package main;
my $o = Cls->new(1);
$o->m(2);
my $p = new Cls 3;
Cls::->new(4);
%h = (print => 1, if => 2, foo => 3);
print join(",", sort keys %h), "\n";
print STDOUT "to stdout\n";
print { *STDOUT } "block handle\n";
use constant PI => 3;
print PI + 1, "\n";
sub proto ($) { "proto @_" }
print proto 5, "\n";
