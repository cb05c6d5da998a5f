# Loops inside subs called in list context leave their last test's value
# behind: a tied or referencing one is still read and held as before.
package TS;
my $n = 0;
sub TIESCALAR { my $v = $_[1]; bless \$v } sub FETCH { print "FETCH\n"; ${$_[0]}-- > 0 }
package Obj; sub new { bless {}, $_[0] } sub DESTROY { print "DESTROY\n" }
package main;
tie my $t, 'TS', 2;
sub tied_test { while ($t) { print "body\n" } print "after\n"; 1 }
my @r = tied_test();
print "@r\n";
sub ref_test { my $o = Obj->new; until (!$o) { print "once\n"; last } print "after\n"; 2 }
@r = ref_test();
print "@r\n";
sub plain { my $k = 0; $k++ for 1 .. 3; while ($k < 6) { $k++ } for my $i (1 .. 2) { last if $i } $k }
@r = plain();
print "@r\n";
sub last_value { for (1 .. 3) { $_ } }
@r = last_value();
print scalar(@r), "\n";
