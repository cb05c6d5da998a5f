# Tied scalars: method calls, tied(), local, untie with and without references.
use warnings;
$SIG{__WARN__} = sub { print "warn: $_[0]" };
package Counter;
sub TIESCALAR { my ($c, $v) = @_; print "TIESCALAR $v\n"; return bless { v => $v, n => 0 }, $c }
sub FETCH { my $s = shift; $s->{n}++; print "FETCH\n"; $s->{v} }
sub STORE { my ($s, $v) = @_; print "STORE ", (defined $v ? $v : "undef"), "\n"; $s->{v} = $v }
sub UNTIE { my ($s, $refs) = @_; print "UNTIE $refs\n" }
sub DESTROY { print "DESTROY\n" }
package Plain;
sub TIESCALAR { bless [], shift }
sub FETCH { 0 }
sub STORE {}
package main;
our $x;
my $obj = tie $x, 'Counter', 5;
print "ref: ", ref($obj), " same: ", (tied($x) == $obj ? 1 : 0), "\n";
my $y = $x;
print "y: $y\n";
$x = 7;
$x += 1;
print "fetches: $obj->{n}\n";
{
    local $x = 99;
    print "in local: $x\n";
}
print "after local: $x\n";
undef $obj;
untie $x;
print "untied: ", (defined tied($x) ? "still" : "no"), " value: ", (defined $x ? $x : "undef"), "\n";
# untie while a reference to the object is still held
my $z;
my $keep = tie $z, 'Counter', 1;
untie $z;
undef $keep;
# a class without UNTIE: untie warns while the object is still referenced
{ my $w; my $k = tie $w, 'Plain'; untie $w; print "warned once\n"; }
{ my $w; my $k = tie $w, 'Plain'; my $k2 = $k; untie $w; }
{ my $w; tie $w, 'Plain'; untie $w; print "no refs, quiet\n"; }
print "tied plain: ", (defined tied($y) ? "yes" : "no"), "\n";
# a class without the constructor
eval { tie my $q, 'NoSuchClass' };
print "missing: $@";
eval { tie my $q, 'Counter2' };
print "missing method: $@";
package Counter2; sub FETCH { 1 }
