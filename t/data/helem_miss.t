# Hash elements that are not there: read, created by use as an lvalue,
# vivified on the way through, deferred as sub arguments, and refused by a
# restricted hash.
use Hash::Util qw(lock_keys);
my %h = (a => 1);
my $k = "miss";
my $x = $h{$k};
print defined $x ? "def" : "undef", " ", exists $h{$k} ? "created" : "absent", "\n";
$h{$k}++;
$h{"n$_"} .= "v$_" for 1 .. 3;
print join(",", map { "$_=$h{$_}" } sort keys %h), "\n";
my $y = $h{deep}{er};
print ref($h{deep}), " ", exists $h{deep}{er} ? "inner made" : "inner absent", "\n";
$h{list}[2] = 'x';
print scalar(@{ $h{list} }), "\n";
sub touch { scalar @_ } sub set { $_[0] = 'via arg' }
touch($h{argonly});
print exists $h{argonly} ? "made" : "not made", "\n";
set($h{argset});
print "$h{argset}\n";
my %f;
$f{ substr("GATTACA", $_, 3) }++ for 0 .. 4;
print join(" ", map { "$_:$f{$_}" } sort keys %f), "\n";
my %r = (ok => 1);
lock_keys(%r);
for my $code (sub { my $v = $r{nope} }, sub { $r{nope} = 1 }, sub { $r{ok}++ }) {
    eval { $code->(); 1 } ? print "fine\n" : print "died: ", $@ =~ /^(.*?) at /, "\n";
}
print "$r{ok}\n";
