# Structures come back as they were: sharing, cycles, objects, ties,
# restricted hashes, UTF-8 keys, hooks and large images, through freeze,
# nfreeze and dclone alike.
use strict;
use warnings;
use Storable qw(freeze nfreeze thaw dclone);

my @ways = (["freeze", sub { thaw(freeze($_[0])) }], ["nfreeze", sub { thaw(nfreeze($_[0])) }],
            ["dclone", sub { dclone($_[0]) }]);
sub each_way { my ($what, $data, $check) = @_; print "$what: ", join(" | ", map { $check->($_->[1]->($data)) } @ways), "\n" }

# sharing and cycles
my $shared = [1];
my $cyc = { name => "c" };
$cyc->{self} = $cyc;
my $sref = \"s";
each_way("shared and cycles", [$shared, $shared, $cyc, $sref, $sref], sub {
    my $r = shift;
    join(",", $r->[0] == $r->[1] ? "shared" : "split", $r->[2]{self} == $r->[2] ? "cycle" : "broken",
         $r->[3] == $r->[4] ? "same ref target" : "two targets", $r->[0] != $shared ? "new" : "old");
});
my @holes = (1);
$holes[3] = 4;
each_way("absent elements", \@holes, sub { my $r = shift; join(",", scalar(@$r), map { exists $r->[$_] ? 1 : 0 } 0 .. 3) });
each_way("numbers and strings", [0, -1, 2**31, -2**31 - 1, 1e100, 0.1, "007", "", "1e3", 4294967295],
         sub { join(",", @{ $_[0] }) });
each_way("immortals", [\!!1, \!!0, \undef], sub { join(",", map { defined $$_ ? ($$_ ? "yes" : "no:'$$_'") : "undef" } @{ $_[0] }) });

# objects, overloading, classes named many times
package Pt;
use overload '""' => sub { "Pt($_[0]{x},$_[0]{y})" }, '==' => sub { "$_[0]" eq "$_[1]" }, fallback => 1;
package main;
my $pt = bless { x => 1, y => 2 }, "Pt";
each_way("objects", [$pt, bless([3], "Arr"), bless(\my $sc, "Sc"), map { bless {}, "K$_" } 1 .. 3], sub {
    my $r = shift;
    join(",", "$r->[0]", ref $r->[1], ref $r->[2], map { ref } @$r[3 .. 5]);
});
each_way("many classes", [map { bless [$_], "C" . ($_ % 130) } 0 .. 300], sub {
    my $r = shift;
    my $bad = grep { ref($r->[$_]) ne "C" . ($_ % 130) || $r->[$_][0] != $_ } 0 .. 300;
    "$bad wrong";
});
my $over = thaw(freeze(\$pt));
print "overloaded ref to ref: $$over\n";

# ties and tied elements
package TA;
sub TIEARRAY { my $c = shift; bless { a => [@_] }, $c }
sub FETCH { $_[0]{a}[$_[1]] } sub FETCHSIZE { scalar @{ $_[0]{a} } }
sub STORE { $_[0]{a}[$_[1]] = $_[2] } sub STORESIZE { }
package TH;
sub TIEHASH { bless { h => { x => 1, y => 2 } }, shift }
sub FETCH { $_[0]{h}{$_[1]} } sub STORE { $_[0]{h}{$_[1]} = $_[2] } sub EXISTS { exists $_[0]{h}{$_[1]} }
sub FIRSTKEY { (sort keys %{ $_[0]{h} })[0] }
sub NEXTKEY { my @k = sort keys %{ $_[0]{h} }; for (0 .. $#k) { return $k[$_ + 1] if $k[$_] eq $_[1] } undef }
package TS;
sub TIESCALAR { my $v = $_[1]; bless \$v, $_[0] } sub FETCH { ${ $_[0] } } sub STORE { ${ $_[0] } = $_[1] }
package main;
tie my @ta, "TA", 5, 6, 7;
tie my %th, "TH";
tie my $ts, "TS", 42;
each_way("tied", [\@ta, \%th, \$ts], sub {
    my $r = shift;
    join(",", ref(tied @{ $r->[0] }), "@{$r->[0]}", ref(tied %{ $r->[1] }),
         join("/", map { "$_=$r->[1]{$_}" } sort keys %{ $r->[1] }), ref(tied ${ $r->[2] }), ${ $r->[2] });
});
print "tied elements: ", ${ thaw(freeze(\$th{y})) }, " ", ${ thaw(nfreeze(\$ta[1])) }, "\n";
print "clone of a tied element: ", ${ dclone(\$th{x}) }, "\n";

# restricted hashes: locked values read-only, placeholders kept
my %r = (a => 1, b => 2, c => 3);
Internals::SvREADONLY(%r, 1);
Internals::SvREADONLY($r{a}, 1);
delete $r{c};
each_way("restricted", \%r, sub {
    my $h = shift;
    my $c = eval { $h->{c} = 5; 1 } ? "c settable" : "c refused";
    my $d = eval { $h->{d} = 5; 1 } ? "d settable" : "d refused";
    my $a = eval { $h->{a} = 9; 1 } ? "a writable" : "a locked";
    join(",", Internals::SvREADONLY(%$h) ? "restricted" : "open", $a, $c, $d);
});
my %empty;
Internals::SvREADONLY(%empty, 1);
each_way("empty restricted", \%empty, sub { Internals::SvREADONLY(%{ $_[0] }) ? "restricted" : "open" });

# UTF-8 keys and downgraded keys, in both orders
my $cafe = "caf\x{e9}";
utf8::upgrade($cafe);
my %u = ("\x{263a}" => 1, $cafe => 2, "\x{e9}t\x{e9}" => 3, plain => 4);
for my $canon (0, 1) {
    local $Storable::canonical = $canon;
    each_way("utf8 keys, canonical $canon", \%u, sub {
        my $h = shift;
        join(",", map { sprintf "%s:%d=%d", join(".", map { ord } split //), utf8::is_utf8($_) ? 1 : 0, $h->{$_} } sort keys %$h);
    });
}
each_way("utf8 values", ["\x{263a}" x 100, "\x{e9}"], sub { join(",", map { length($_) . ":" . (utf8::is_utf8($_) ? 1 : 0) } @{ $_[0] }) });

# canonical order does not depend on insertion order
{
    local $Storable::canonical = 1;
    my (%h1, %h2);
    $h1{$_} = $_ for 1 .. 200;
    $h2{$_} = $_ for reverse 1 .. 200;
    print "canonical equal: ", nfreeze(\%h1) eq nfreeze(\%h2) ? "yes" : "no", "\n";
}

# an interrupted each loop keeps its place
my %it = map { $_ => 1 } 1 .. 20;
my ($first) = each %it;
freeze(\%it);
my @rest;
while (my ($k) = each %it) { push @rest, $k }
print "each position kept: ", scalar(@rest), " more keys, first not repeated: ", (grep { $_ eq $first } @rest) ? "no" : "yes", "\n";

# large images grow the buffer; the next one reuses it
my $big = [map { "x" x 100 . $_ } 1 .. 500];
my $img = freeze($big);
print "large: ", length($img) > 8192 ? "over 8192" : "small", " ", thaw($img)->[499], " ", length(freeze([1])), "\n";
each_way("deep", do { my $d = []; my $p = $d; $p = $p->[0] = [] for 1 .. 1000; $d }, sub {
    my $p = shift;
    my $n = 0;
    $p = $p->[0], $n++ while @$p;
    $n;
});
# sharing among many values: every array appears twice, far apart
{
    my @base = map { [$_] } 1 .. 50000;
    my $s = "x";
    my $d = [@base, reverse(@base), (\$s) x 3];
    each_way("many shared", $d, sub {
        my $t = shift;
        my $bad = grep { $t->[$_] != $t->[99999 - $_] || $t->[$_][0] != $_ + 1 } 0 .. 49999;
        "$bad unshared, scalar refs " . ($t->[100000] == $t->[100002] ? "shared" : "split");
    });
}
