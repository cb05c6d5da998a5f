# Anonymous arrays: element copies, what they hold, and when their
# contents are destroyed.
use Dizer::Izoz;

my $zarn = $^X;
sub dump_of {
    my ($code) = @_;
    my $out = `$zarn -e '$code' 2>&1`;
    $out =~ s/0x[0-9a-f]+/0x/g;
    return $out;
}

package Obj;
my @log;
sub new { my ($c, $n) = @_; bless { n => $n }, $c }
sub DESTROY { push @log, "D$_[0]{n}" }
package Counted;
our $fetches = 0;
sub TIESCALAR { my $v = $_[1]; bless \$v }
sub FETCH { $fetches++; ${$_[0]} }
sub STORE { ${$_[0]} = $_[1] }
package main;

# each element a copy of its own, whatever kind of value it came from
{
    my $n = 5; my $u = ~0; my $f = 1.5; my $s = "str"; my $w = "\x{263a}";
    my $h = {}; my $o = Obj->new(0); my $c = sub { 1 };
    "abc" =~ /(b)/;
    tie my $t, 'Counted', 'tv';
    my $r = [$n, $u, -3, $f, $s, $w, undef, $h, $o, $c, \*STDOUT, $1, $t, 2 + $n, (sub { (7, 8) })->()];
    print scalar(@$r), " ", join(",", map { defined $_ ? (ref $_ || $_) : "u" } @$r[0 .. 4, 6 .. $#$r]), "\n";
    print "wide ", length($r->[5]), " ", utf8::is_utf8($r->[5]) ? 1 : 0, "\n";
    print "fetches $Counted::fetches\n";
    $_ = "x" for @$r;
    print "$n $u $f $s ", length($w), " ", ref($h), " ", ref($o), " $1 $t\n";
    my $x = 4;
    my $p = [$x, $x];
    $p->[0]++;
    print "@$p $x\n";
    my $k = [1, "two"];
    $k->[0] = 9;    # a copy of a constant is writable
    print "@$k\n";
    my @holes; $holes[2] = 3;
    my $q = [@holes];
    print join(",", map { defined $_ ? $_ : "u" } @$q), " ", exists $q->[0] ? "e" : "ne", "\n";
    my $big = [1 .. 2000];
    print scalar(@$big), " $big->[0] $big->[-1]\n";
    my $e = [];
    print scalar(@$e), " ", ref($e), "\n";
    my @list = ([]);
    my $lv = [1, 2]->[1];
    print "$lv ", ref($list[0]), "\n";
}

# each [] a new array of its own, dropped at the usual time
{
    my @a = map { [] } 1 .. 3;
    my ($p, $q) = ([], []);
    my %seen;
    $seen{$_}++ for @a, $p, $q;
    push @{ $a[0] }, 1;
    sub empty { return [] }
    my @r = (empty(), empty());
    print scalar(keys %seen), " ", scalar(@{ $a[0] }), scalar(@{ $a[1] }), " ", ref(\[]),
        " ", $r[0] == $r[1] ? "same" : "apart", " ", scalar(@{ [] }), "\n";
    my @gone;
    package Gone;
    sub DESTROY { push @gone, "gone" }
    package main;
    for my $i (1 .. 2) { bless [], 'Gone'; push @gone, "s$i" }
    my $kept = bless [], 'Gone';
    push @gone, "kept";
    undef $kept;
    print "gone @gone\n";
}

# a fetch that dies leaves nothing behind and is caught
{
    package Dies;
    sub TIESCALAR { bless [] }
    sub FETCH { die "fetch failed\n" }
    package main;
    tie my $d, 'Dies';
    my $o = Obj->new(9);
    my $r = eval { [$o, $d] };
    print "caught: $@", defined $r ? "made\n" : "none\n";
    # what the half-built array already held is destroyed with it, at
    # once, on the short and on the long way of building it
    my $mark = @log;
    for my $pad (0, 1100) {
        eval { [Obj->new(1), Obj->new(2), (0) x $pad, $d, Obj->new(3)] };
        push @log, "|";
    }
    print "destroyed at the die: @log[$mark .. $#log]\n";
    splice @log, $mark;
}

# contents destroyed with the array, in element order, at the usual time
{
    sub two { return [Obj->new($_[0]), Obj->new($_[0] + 1)] }
    {
        my $r = [two(1), two(3)];
        push @log, "made";
        undef $r;
        push @log, "undef";
    }
    print "log @log\n";
    @log = ();
    [Obj->new(5), Obj->new(6)];
    push @log, "next";
    print "log @log\n";
    @log = ();
    my $t = do { my $k = [Obj->new(7)]; $k->[0] };
    push @log, "kept";
    undef $t;
    print "log @log\n";
    @log = ();
}

# the values as stored
print dump_of('use Dizer::Izoz; my $n = 3; my $s = "s"; Dump([$n, 2, -1, $s, undef, [], \$n], 2)');
print dump_of('use Dizer::Izoz; sub l { return [l2(), l2()] } sub l2 { return [] } Dump(l(), 3); my $r = [l()]; Dump($r, 3)');
print dump_of('use Dizer::Izoz; my @a = (1, 2); my $r = [@a]; Dump($r, 2); $r = [~0, 1.5]; Dump($r, 2)');
