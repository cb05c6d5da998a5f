# A class name read through a tied scalar: one FETCH per call, and the
# name that FETCH gave is the one looked up.
package Name;
my @seen;
sub TIESCALAR { bless { i => 0 } }
sub FETCH { my $s = shift; push @seen, "F"; $s->{i}++ % 2 ? "Odd" : "Even" }
package Even; sub who { "even" }
package Odd;  sub who { "odd" }
package main;
tie my $cls, 'Name';
print $cls->who, "\n" for 1 .. 3;
print scalar(@seen), " fetches\n";
