# Tie classes that lack methods, die in them, or untie from inside them.
package Bare;
sub TIEARRAY { bless [], shift }
package SelfUntie;
sub TIESCALAR { bless [], shift }
sub FETCH { 1 }
sub STORE { print "STORE untie\n"; untie $main::x }
package Dies;
sub TIESCALAR { bless [], shift }
sub FETCH { die "fetch died\n" }
sub STORE { die "store died\n" }
package main;
tie my @a, 'Bare';
for my $case (['size', sub { my $n = @a }], ['push', sub { push @a, 1 }],
              ['fetch', sub { my $e = $a[0] }], ['store', sub { $a[1] = 2 }],
              ['clear', sub { @a = () }]) {
    eval { $case->[1]->() };
    print "$case->[0]: $@";
}
untie @a;
print "bare untied: ", scalar(@a), "\n";
our $x;
tie $x, 'SelfUntie';
$x = 5;
print "x=$x tied=", (tied $x ? 1 : 0), "\n";
tie my $d, 'Dies';
for (1 .. 2) { eval { my $y = $d + 1 }; print "read: $@"; eval { $d = 1 }; print "write: $@"; }
my $ref = \$d;
untie $d;
print "done\n";
eval { tie my %h, 'Bare' };
print "wrong kind: $@";
