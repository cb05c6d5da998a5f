# List assignment gives every target its own copy, whatever the right side
# shares with the left or with itself.
my $r = [1, "two", 3.5];
my @a = @$r;
$a[0] = 9; $r->[1] = "x";
print "@a | @$r\n";

# the same value several times on the right: distinct elements
my $v = "v";
my @d = ($v) x 3;
$d[0] = "changed";
print "@d\n";
my @e = (map { "m$_" } 1 .. 2) x 2;
$e[0] .= "!";
print "@e\n";

# the right side reads the array being assigned
my @s = (1, 2, 3);
@s = (@s, 4);
@s = reverse @s;
@s = @s[1 .. $#s];
print "@s\n";
my %h = (a => 1, b => 2);
%h = (%h, c => 3);
%h = reverse %h;
print join(",", map { "$_=$h{$_}" } sort keys %h), "\n";

# keys copied into an array are plain writable strings
my %k = (alpha => 1, beta => 2);
my @k = sort keys %k;
$k[0] .= "X";
print "@k ", Internals::SvREADONLY($k[1]) ? "ro" : "rw", "\n";
my %from_keys = map { $_ => 1 } keys %k;
my @hv = (%k)[0];
print join(",", sort keys %from_keys), " ", Internals::SvREADONLY($hv[0]) ? "ro" : "rw", "\n";

# @_ aliases the caller's values; a copy must not
sub copies { my @c = @_; $c[0] = "new"; return "$_[0] $c[0]" }
my $orig = "old";
print copies($orig), " $orig\n";
sub pair { my ($x, $y) = @_; $x++; return "$x $_[0]" }
print pair(5, 6), "\n";

# a list assignment in list context yields the new elements themselves
my @src = (1, 2);
$_ *= 10 for (my @t = @src);
print "@t | @src\n";
my $cnt = (my @u = @$r);
print "$cnt\n";

# an element that held the last reference to the array being read
my $nest = [[7, 8]];
@$nest = @{ $nest->[0] };
print "@$nest\n";
my %hh = (x => { y => 1 });
%hh = %{ $hh{x} };
print join(",", %hh), "\n";

# values nothing else holds (a sub's result, lines read, spliced
# elements) become the elements; one on the right twice still gives two
sub made { my $s = "t" . $_[0]; return $s }
my @m = (made(1)) x 3;
$m[0] .= "!";
my @m2 = (made(2), made(3));
$m2[1] .= "?";
my @ls = (made(5), made(6))[0, 1, 0];
$ls[0] .= "!";
print "@m | @m2 | @ls\n";
my @sp = (1 .. 5);
my @cut = splice(@sp, 1, 2);
$cut[0] = "c";
print "@sp | @cut\n";
my $lines = "/tmp/zarn-assign-copies-$$";
open my $lo, '>', $lines or die; print $lo "a\nbb\n", "c" x 100, "\n"; close $lo;
open my $li, '<', $lines or die;
my @got = (<$li>) x 2;
close $li; unlink $lines;
chomp @got;
$got[0] .= "+";
print join(",", map { length } @got), " $got[0] $got[3]\n";
my @again = (@got[0, 1], made(4));
$again[0] = "z";
print "$got[0] @again[1, 2]\n";

# destruction: the old contents go when the statement ends
package Obj; sub new { bless { n => $_[1] } } sub DESTROY { print "destroy $_[0]{n}\n" }
package main;
{
    my @o = (Obj->new(1), Obj->new(2));
    @o = ($o[1]);
    print "after assign\n";
}
print "after scope\n";

# scalar targets: the values are read as they were before any assignment
my ($p, $q, $w) = (1, 2, 3);
($p, $q) = ($q, $p);
($p, $q, $w) = ($q, $w, $p);
print "$p $q $w\n";
($p, $q) = ($q + 10, $p * 2);
my $n2 = (($p, $q) = ($q, $p, 99));
print "$p $q $n2\n";
my @arr = (5, 6);
($arr[0], $arr[1]) = ($arr[1], $arr[0]);
(undef, $p) = ($p, $arr[0]);
print "@arr $p\n";
# a target holding the last reference to the array a value lives in
my $ref = [ "kept" ];
my $got;
($ref, $got) = ([], $ref->[0]);
print "$got\n";
# tied targets and values see every value read before any store
package Loud;
sub TIESCALAR { my ($c, $n, $v) = @_; bless { n => $n, v => $v } }
sub FETCH { print "fetch $_[0]{n}\n"; $_[0]{v} }
sub STORE { print "store $_[0]{n} $_[1]\n"; $_[0]{v} = $_[1] }
package main;
tie my $t1, 'Loud', 't1', 'a';
tie my $t2, 'Loud', 't2', 'b';
($t1, $t2) = ($t2, $t1);
my ($u1, $u2) = ('x', 'y');
($u1, $u2) = ($t1, $u1);
print "$u1 $u2\n";
