# Values with a single owner are written without a lookup entry; anything
# that can be reached twice (a second strong reference, a weak reference,
# a tie) must still come back shared, and the images keep their bytes.
use strict;
use warnings;
use Storable qw(freeze nfreeze thaw dclone);
use Scalar::Util qw(weaken isweak);

my @ways = (["freeze", sub { thaw(freeze($_[0])) }], ["nfreeze", sub { thaw(nfreeze($_[0])) }],
            ["dclone", sub { dclone($_[0]) }]);
sub each_way { my ($what, $data, $check) = @_; print "$what: ", join(" | ", map { $check->($_->[1]->($data)) } @ways), "\n" }

# a weak reference to an array element: the element has one owner
my @a = (10, 20);
my $de = [\@a, \$a[1]];
weaken($de->[1]);
each_way("weak to element", $de, sub {
    my $r = shift;
    join(",", $r->[1] == \$r->[0][1] ? "same element" : "copy", isweak($r->[1]) ? "weak" : "strong", ${ $r->[1] });
});

# weak references to a lone array and to a lone hash (whose referrers
# live in its aux record), the hash iterated first or not
for my $iterate (0, 1) {
    my $holder = { list => [1, 2, 3], table => { k => "v" } };
    if ($iterate) { my @k = keys %{ $holder->{table} }; each %{ $holder->{table} } }
    my $d = [$holder, $holder->{list}, $holder->{table}];
    weaken($d->[1]);
    weaken($d->[2]);
    each_way("weak to array and hash" . ($iterate ? ", iterated" : ""), $d, sub {
        my $r = shift;
        join(",", $r->[1] == $r->[0]{list} ? "array shared" : "array split",
             $r->[2] == $r->[0]{table} ? "hash shared" : "hash split",
             (isweak($r->[1]) ? "weak" : "strong") . "/" . (isweak($r->[2]) ? "weak" : "strong"));
    });
}

# a strong reference to an element besides the array itself
my @b = (1, 2, 3);
each_way("strong to element", [\@b, \$b[2]], sub {
    my $r = shift;
    $r->[1] == \$r->[0][2] ? "same element" : "copy";
});

# elements of a tied array are fetched afresh each time
{
    package Counted;
    sub TIEARRAY { bless { n => 0 }, shift }
    sub FETCHSIZE { 3 }
    sub FETCH { my ($s, $i) = @_; $s->{n}++; "e$i" }
}
tie my @t, 'Counted';
each_way("tied array", \@t, sub { join(",", @{ $_[0] }) });

# back-references count every value written before them, lone or not
my $x = "x";
my $img = nfreeze([\$x, [1, "two", 3.5, undef], { k => [4] }, \$x]);
print "image: ", unpack("H*", $img), "\n";
my $back = thaw($img);
print "thawed: ", ($back->[0] == $back->[3] ? "shared" : "split"), ", ", join(",", map { defined $_ ? $_ : "undef" } @{ $back->[1] }), ", ", $back->[2]{k}[0], "\n";

# a large structure of lone values and a few shared ones
my $shared = [7];
my @big = map { [$_, "s$_", $_ % 3 ? $shared : { n => $_ }] } 1 .. 20000;
each_way("large", \@big, sub {
    my $r = shift;
    my %seen;
    $seen{ $_->[2] }++ for grep { ref $_->[2] eq 'ARRAY' } @$r;
    join(",", scalar(@$r), scalar(keys %seen) . " shared target", $r->[19999][1], $r->[2][2]{n});
});
print "large image length: ", length(nfreeze(\@big)), "\n";

# code that runs part way (an object's hook) may take new references to
# values written before it: they still come back shared
my @early = ("first", "second");
{
    package Later;
    sub STORABLE_freeze { ("", \$early[1], [ "fresh" ]) }
    sub STORABLE_thaw { my ($self, $cloning, $str, $ref, $fresh) = @_; @$self{qw(ref fresh)} = ($ref, $fresh) }
}
each_way("hook refers back", [\@early, bless({}, 'Later')], sub {
    my $r = shift;
    join(",", $r->[1]{ref} == \$r->[0][1] ? "element shared" : "element copied", ${ $r->[1]{ref} }, $r->[1]{fresh}[0]);
});

# lone integers of every record size beside shared ones: the images keep
# their bytes, native and network
{
    use Digest::MD5 qw(md5_hex);
    my @n = (1 .. 300, -5, 127, 128, -128, -129, 2**31 - 1, -2**31, 4294967295, 0, "7", 3.5);
    my $x = 42;
    my $d = [\@n, \$x, \$x, { map { ("k$_" => $_ * 1000) } 1 .. 50 }, [map { [$_, -$_] } 1 .. 20]];
    print "integer images: ", md5_hex(freeze($d)), " ", md5_hex(nfreeze($d)), "\n";
    my $t = thaw(nfreeze($d));
    print "integers back: @{ $t->[0] }[298 .. 309], ", ${ $t->[1] }, ($t->[1] == $t->[2] ? " shared" : " split"), "\n";
}
