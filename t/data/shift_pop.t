# shift and pop on plain, empty, aliased, tied and object-holding arrays.
my @a = (1, 2, 3, 4);
my $f = shift @a; my $l = pop @a;
print "$f $l @a ", scalar(@a), "\n";
my @e;
print defined(shift @e) ? "def" : "undef", " ", defined(pop @e) ? "def" : "undef", " ", scalar(@e), "\n";
sub bump { my $r = \shift; $$r++; my $s = \pop; $$s .= "!" }
my ($x, $y) = (5, "end");
bump($x, $y);
print "$x $y\n";
sub count { shift; shift; scalar @_ } print count(1 .. 5), " ", count(), "\n";
push @a, 9; unshift @a, 0;
print join(",", @a), " ", shift(@a) + pop(@a), "\n";
package D; sub new { bless { n => $_[1] } } sub DESTROY { print "DESTROY $_[0]{n}\n" }
package main;
my @o = map { D->new($_) } 1 .. 3;
pop @o; print "after pop\n";
shift @o; print "after shift\n";
my $kept = pop @o; print "kept $kept->{n}\n";
undef $kept;
package TA; sub TIEARRAY { bless { a => [7, 8] } } sub SHIFT { print "SHIFT\n"; shift @{ $_[0]{a} } }
sub POP { print "POP\n"; pop @{ $_[0]{a} } } sub FETCHSIZE { scalar @{ $_[0]{a} } }
package main;
tie my @t, 'TA';
print shift(@t), pop(@t), "\n";
