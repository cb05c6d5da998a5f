# Containers through references: counts, deferred elements as sub
# arguments, globs, and the moment a dropped reference frees its referent.
my @a = (1, 2, 3);
my $r = \@a;
my @e;
my $re = \@e;
print scalar(@$r), " ", scalar(@$re), " ", (@$re ? "t" : "f"), " ", @$r + 0, "\n";
my $n = @$r;
$n++;
print "$n ", scalar(@$r), "\n";

package TA; sub TIEARRAY { bless [] } sub FETCHSIZE { print "FETCHSIZE\n"; 5 }
sub FETCH { "f$_[1]" }
package main;
tie my @t, 'TA';
my $rt = \@t;
print scalar(@$rt), "\n";

sub show { join ",", map { defined $_ ? $_ : "u" } @_ }
sub setarg { $_[0] = "set" }
sub noop { scalar @_ }
my %h = (k => 'v');
my $rh = \%h;
print show($r->[0], $a[5], $rh->{k}, $h{none}), " ", scalar(@a), " ", exists $h{none} ? "e" : "ne", "\n";
noop($a[7], $rh->{gone});
print scalar(@a), " ", exists $h{gone} ? "e" : "ne", "\n";
setarg($r->[1]); setarg($rh->{k}); setarg($a[4]); setarg($h{new});
print show(@a), " $h{k} $h{new}\n";

our @g = (7, 8);
sub from_glob { my $x = shift; my $y = shift @g; "$x $y " . scalar(@g) }
print from_glob('a'), "\n";

package D; my $seq = 0;
sub new { bless { n => $_[1] } } sub DESTROY { print "DESTROY $_[0]{n}\n" }
package main;
{
    my $x = D->new(1);
    my $y = [ D->new(2), [ D->new(3) ] ];
    print "inner\n";
    undef $x;
    print "after x\n";
    $y->[1] = undef;
    print "after y1\n";
}
print "scope left\n";
my @kept;
package W; sub DESTROY { push @kept, $_[0][0]; print "W gone\n" }
package main;
{ my $o = bless [ D->new(4) ], 'W'; }
print scalar(@kept), " ", ref($kept[0]), "\n";
@kept = ();
print "kept freed\n";
my @list = map { [ $_, [ $_ * 2 ] ] } 1 .. 3;
print join(" ", map { "$_->[0]:$_->[1][0]" } @list), "\n";
my $deep = [];
$deep = [$deep] for 1 .. 50000;
undef $deep;
print "deep freed\n";
{ my $r = [ map { D->new("e$_") } 1 .. 3 ]; my $nest = [ [ D->new("n1") ], D->new("n2") ]; }
print "arrays freed\n";
sub hold { my $r = \@_; [ @$r ] } { my $x = hold(D->new("arg")); print "held\n"; }
print "done\n";
