# Data::Dumper: layout, names and cycles, settings, eval-back, warnings
use strict;
use warnings;
use Data::Dumper;
use Scalar::Util qw(refaddr reftype);

$SIG{__WARN__} = sub {
    my $w = shift;
    $w =~ s/ at \S+ line \d+\.\n\z/\n/;
    $w =~ s/0x[0-9a-f]+/0xADDR/;
    print "warn: $w";
};

sub deep_eq {
    my ($x, $y) = @_;
    return 0 if ref($x) ne ref($y);
    my $t = reftype($x) // '';
    if ($t eq 'ARRAY') {
        return 0 unless @$x == @$y;
        deep_eq($x->[$_], $y->[$_]) || return 0 for 0 .. $#$x;
        return 1;
    }
    if ($t eq 'HASH') {
        return 0 unless join(",", sort keys %$x) eq join(",", sort keys %$y);
        deep_eq($x->{$_}, $y->{$_}) || return 0 for keys %$x;
        return 1;
    }
    return deep_eq($$x, $$y) if $t eq 'SCALAR' || $t eq 'REF';
    return defined($x) ? defined($y) && $x eq $y : !defined($y);
}

# evaluates a dump back and compares it with the original
sub roundtrip {
    my ($label, $val) = @_;
    local $Data::Dumper::Purity = 1;
    my $text = Dumper($val);
    my $VAR1;
    eval "$text; 1" or die "$label: $@";
    print "$label: ", deep_eq($val, $VAR1) ? "same" : "differs", "\n";
}

print Dumper({a => 1});
{
    local $Data::Dumper::Indent = 1;
    print Dumper([1, "x"]);
}
{
    local $Data::Dumper::Terse = 1;
    local $Data::Dumper::Indent = 0;
    print join(",", Dumper("007", 7, 1.5, -1234567890, 4294967295)), "\n";
    # integers with a differing string, floats, undef, references to scalars
    my $n = "12abc"; { no warnings; $n += 0 }
    my $dual = "3.0"; { my $x = $dual + 1 }
    print join(",", Dumper(-0, 1e3, $n, $dual, undef, \undef, \"s", \\5, "it's \\")), "\n";
    print Dumper(List::Util::sum(1, 2)), "\n";
    require List::Util;
}

$Data::Dumper::Sortkeys = 1;

# cycles and repeated references are named by their first path
my $h = {};
$h->{self} = $h;
$h->{x} = [1];
$h->{y} = $h->{x};
print Dumper($h);
{
    local $Data::Dumper::Purity = 1;
    my $a = [1];
    $a->[1] = $a;
    print Dumper($a);
    my $c = { list => [] };
    push @{ $c->{list} }, $c, $c->{list};
    print Dumper($c);
    my $s = \my $t;
    $t = \$s;
    print Dumper($s);
}

# blessing, patterns, Bless and Toaster
print Dumper(bless({a => 1}, "Foo"), bless({}, "Foo"));
print Dumper(bless([], "Quote'In\\Name"), bless(\(my $sc = 4), "Sc"), bless(qr/p/, "Pat"));
{
    local $Data::Dumper::Terse = 1;
    local $Data::Dumper::Indent = 0;
    local $Data::Dumper::Quotekeys = 0;
    print Dumper({"Foo::Bar"=>1, "a b"=>2, "1x"=>3, ""=>4, "x::"=>5, "_a1"=>6, "::x"=>7, "a:b"=>8, "k\0"=>9}), "\n";
    print Dumper(qr{x/y}), "\n";
    local $Data::Dumper::Bless = "My::bless";
    print Dumper(bless [1], "B"), "\n";
}

# the names: given, generated, with sigils and the * form
{
    local $Data::Dumper::Indent = 1;
    print Data::Dumper->Dump([[1], {k => 2}, \"v", sub {}, 5, 6],
                             ["*ary", "*hsh", "*sc", "*code", "plain", "\$dollar"]);
    local $Data::Dumper::Varname = "X";
    print Data::Dumper->Dump([1, 2], ["named"]);
    my @list = Data::Dumper->Dump([1, [2], 3]);
    print scalar(@list), " strings, last: $list[2]";
    my @none = Data::Dumper->Dump([]);
    print scalar(@none), " for none, scalar: [", scalar(Data::Dumper->Dump([])), "]\n";
    my $arr = [7];
    print Data::Dumper->Dump([$arr, $arr], ["*first", "second"]);
}

# Indent 3 numbers the elements; Pad and Pair
{
    local $Data::Dumper::Indent = 3;
    print Dumper([10, 20]);
    local $Data::Dumper::Indent = 1;
    local $Data::Dumper::Pad = "# ";
    local $Data::Dumper::Pair = ": ";
    print Dumper({a => [1]});
}

# Deepcopy, Maxdepth and a Sortkeys callback
{
    local $Data::Dumper::Indent = 0;
    my $r = [1];
    local $Data::Dumper::Deepcopy = 1;
    print Dumper([$r, $r]), "\n";
    $Data::Dumper::Deepcopy = 0;
    print Dumper([$r, $r]), "\n";
    local $Data::Dumper::Maxdepth = 2;
    (my $cut = Dumper([[[1]], {a => {b => 1}}])) =~ s/0x[0-9a-f]+/ADDR/g;
    print "$cut\n";
    local $Data::Dumper::Sortkeys = sub { [grep { $_ ne 'hide' } reverse sort keys %{ $_[0] }] };
    print Dumper({a => 1, b => 2, hide => 3}), "\n";
    local $Data::Dumper::Sortkeys = sub { die "in sort\n" };
    print Dumper({a => 1}), "\n";
    print "\$\@ kept: $@";
}

# Freezer and Toaster
package Obj;
sub new { bless { v => $_[1] }, $_[0] }
sub freeze { $_[0]{frozen} = 1 }
sub fail { die "cannot freeze\n" }
sub thaw { $_[0] }
package main;
{
    local $Data::Dumper::Indent = 1;
    local $Data::Dumper::Freezer = "freeze";
    local $Data::Dumper::Toaster = "thaw";
    print Dumper([Obj->new(1)], {plain => 1});
    local $Data::Dumper::Freezer = "fail";
    local $Data::Dumper::Toaster = "";
    print Dumper(Obj->new(2));
    local $Data::Dumper::Freezer = "missing";
    print Dumper(Obj->new(3));
}

# globs: the main package, quoting, and the Purity fix-ups of the slots
our @g = (1, 2);
our %g = (k => 'v');
our $g = \@g;
{
    no strict 'refs';
    local $Data::Dumper::Indent = 1;
    print Dumper(*g, \*g, *{"Other::name"}, *{"main::a b"}, *{"it's"});
    local $Data::Dumper::Purity = 1;
    print Data::Dumper->Dump([*g], ['g']);
}

# UTF-8 text in double quotes, bytes in single quotes
{
    local $Data::Dumper::Indent = 0;
    print Dumper("caf\x{e9}", "\x{263a} \$x \@y \"q\" \\", "plain\x{100}" =~ /(plain)/,
                 { "\x{444}" => 1, "k'" => 2 }), "\n";
}

# code, and things it cannot render
{
    local $Data::Dumper::Purity = 1;
    local $Data::Dumper::Indent = 0;
    print Dumper(sub { 1 }), "\n";
    my $str = "abc";
    print Dumper(\substr($str, 1, 1)), "\n";
}

# Useqq: the renderer in the language
{
    local $Data::Dumper::Terse = 1;
    print Dumper("a\nb\$");
    local $Data::Dumper::Useqq = 1;
    print Dumper("a\nb\$");
    local $Data::Dumper::Indent = 1;
    print Dumper({ "t\tk" => ["\x{263a}", "\0\x01" . "7", "\xe9", -12, "0123", "1.5"], n => undef });
    my $cyc = [1];
    push @$cyc, $cyc;
    local $Data::Dumper::Terse = 0;
    print Dumper($cyc, bless({ q => "'" }, "Q"));
}

# the object interface
{
    my $d = Data::Dumper->new([[1, 2], "s"], ["list"]);
    print $d->Indent(0)->Terse(0)->Dump, "\n";
    print join("|", $d->Indent, $d->Varname, $d->Pad eq "" ? "nopad" : "pad", $d->Quotekeys,
               scalar(() = $d->Names), scalar($d->Values)), "\n";
    $d->Values([{x => 1}])->Names(["h"])->Reset;
    print $d->Dump, "\n";
    my $shared = [3];
    my $d2 = Data::Dumper->new([[$shared]], ["outer"]);
    $d2->Seen({ "*known" => $shared });
    print $d2->Indent(0)->Dump, "\n";
    my @seen = $d2->Seen;
    print scalar(@seen), " seen\n";
    eval { Data::Dumper->new("x") };
    print $@ =~ /^Usage:  PACKAGE->new\(ARRAYREF, \[ARRAYREF\]\)/ ? "new usage\n" : $@;
}

# the native entry: class name form, missing seen and names, errors
{
    print Data::Dumper::Dumpxs("Data::Dumper", [[1]], ["n"]);
    my $cfg = { todump => [[1], "two"], indent => 0, sep => "\n", varname => "V" };
    print Data::Dumper::Dumpxs($cfg);
    print exists $cfg->{seen} ? "seen made\n" : "seen untouched\n";
    my $r = [1];
    my $seen = { pack("J", refaddr($r)) => [] };
    print Data::Dumper::Dumpxs({ todump => [$r], names => ['r'], seen => $seen, sep => "\n" });
    eval { Data::Dumper::Dumpxs("X") };
    print $@;
    eval { &Data::Dumper::Dumpxs() };
    print $@;
    package NotHash; sub new { [] }
    package main;
    eval { Data::Dumper::Dumpxs("NotHash", [1]) };
    print $@;
}

# what evaluates back equals the original
roundtrip("hash", {a => 1, b => [1, 2, {c => undef}], "odd key" => "it's"});
roundtrip("array", [1, "x", -3.25, [], {}, \"ref", \\"refref"]);
roundtrip("blessed", [bless({a => 1}, "Foo"), bless([2], "Foo")]);
roundtrip("utf8", ["\x{263a}", { "\x{e9}t\x{e9}" => "\x{100}" }]);
roundtrip("shared", do { my $x = [1]; [$x, $x, { again => $x }] });
{
    my $a = [1];
    $a->[1] = $a;
    local $Data::Dumper::Purity = 1;
    my $VAR1;
    eval Dumper($a);
    print "purity cycle: ", ($VAR1->[1] == $VAR1 && $VAR1->[0] == 1) ? "same" : "differs", "\n";
}
