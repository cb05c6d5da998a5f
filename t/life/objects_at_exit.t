# Objects left in package variables (a scalar, a tied array) are destroyed
# at exit without freeing their globs twice; output still works after them
package TA;
sub TIEARRAY { bless [], shift } sub FETCHSIZE { 0 } sub CLEAR {} sub EXTEND {} sub STORE {}
sub DESTROY { print "tied array gone\n" }
package Obj;
sub new { bless { name => $_[1] }, $_[0] }
sub DESTROY { print "object $_[0]{name} gone\n" }
package main;
tie our @t, "TA";
our $o = Obj->new("in a package scalar");
our %h = (k => Obj->new("in a package hash"));
print "end of program\n";
END { print "END block\n" }
