# With the debugger's call hook on, named subs and methods go through
# DB::sub, which then makes the call itself.
BEGIN { $^P |= 0x1 }
package DB; our $sub; sub sub { print "DB::sub $sub\n"; no strict 'refs'; &$sub } sub DB {}
package main;
sub f { return $_[0] + 1 }
sub g { return f($_[0]) * 2 }
package O; sub new { bless {}, shift } sub m { return "m @_[1 .. $#_]" }
package main;
print f(2), " ", g(3), "\n";
my $o = O->new;
print $o->m(1, 2), "\n";
