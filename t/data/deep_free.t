# freeing very deep nested structures: no stack overflow, every object
# destroyed before the statement after the free
my $h = {}; my $p = $h;
for (1 .. 1_000_000) { $p->{next} = {}; $p = $p->{next} }
undef $p; undef $h;
print "hash chain freed\n";
my $a = []; my $q = $a;
for (1 .. 500_000) { $q->[0] = [$_]; $q = $q->[0] }
undef $q; $a = 0;
print "array chain freed\n";
package Node;
my $alive = 0;
sub new { $alive++; bless { kid => undef }, shift }
sub DESTROY { $alive-- }
package main;
{
    my $root = Node->new; my $n = $root;
    for (1 .. 200_000) { $n->{kid} = Node->new; $n = $n->{kid} }
    print "alive: $alive\n";
}
print "alive after scope: $alive\n";
my $r = \\\\\\\\\\"deep refs"; print "refs: $$$$$$$$$$$r\n";
