# Subs turned back into text: each text compiles to a sub that behaves
# like the original on every input.
use strict;
use warnings;
use B::Deparse;

our @g = (5, 3, 9);
our %gh = (k => 'v');
sub twice { return 2 * $_[0] }
sub Obj::new { my ($c, %a) = @_; return bless {%a}, $c }
sub Obj::get { my ($s, $k) = @_; return $s->{$k} }

$| = 1;
my $d = B::Deparse->new;
my @cases = (
    ["arithmetic precedence", sub { my ($a1, $b1) = @_; ($a1 + $b1) * 2 - $a1 ** 2 / ($b1 - 1) % 7 }, [3, 4], [10, 2], [-1, 5]],
    ["string ops", sub { my $s = shift; my $t = "<$s>" . ($s x 2); $t .= uc($s) . lc "AB"; length($t) . ":$t" }, ["ab"], [""]],
    ["comparisons and logic", sub { my ($x, $y) = @_; ($x < $y || $x eq "z") && !($y == 3) ? "yes" : "no" }, [1, 2], [5, 3], [0, 0]],
    ["op= forms", sub { my $n = shift; $n += 3; $n *= 2; $n -= 1; $n **= 2; $n .= "!"; my $u; $u ||= 7; $u &&= $u + 1; my $v; $v //= 4; "$n $u $v" }, [1], [0]],
    ["if elsif else unless", sub { my $x = shift; my $r; if ($x > 10) { $r = "big" } elsif ($x > 5) { $r = "mid" } else { $r = "small" } unless ($x) { $r .= " zero" } $r }, [20], [7], [0]],
    ["loops", sub { my $n = shift; my @out; for (my $i = 0; $i < $n; $i++) { next if $i == 1; last if $i > 4; push @out, $i } my $j = 0; while ($j < 3) { $j++ } until ($j > 5) { $j += 2 } foreach my $e (reverse 1 .. $n) { push @out, "e$e" } for (@out) { $_ .= "." } join ",", @out, $j }, [3], [8], [0]],
    ["arrays and hashes", sub { my @a = (1, 2, 3); my %h = (a => 1, b => 2); my $r = { list => [@a], h => \%h }; push @a, 4; unshift @a, 0; my $p = pop @a; my $s = shift @a; $h{c} = $a[-1]; join ",", $p, $s, @a[0, 1], @h{qw(a c)}, scalar(@a), $r->{list}[2], $#a, $r->{h}{b}, exists $h{z} ? 1 : 0, delete $h{a} }, []],
    ["globals and slices", sub { my $i = shift; local $gh{k} = "w"; join " ", $g[$i], $gh{k}, "@g[0, 1]", sort { $a <=> $b } @g }, [0], [2]],
    ["map grep sort keys values", sub { my %h = @_; join ",", (map { $_ => $h{$_} * 2 } sort keys %h), (grep { $_ > 1 } values %h), (sort { $b cmp $a } keys %h), (map { uc } grep { /a/ } keys %h) }, [a => 1, b => 2, ab => 3]],
    ["sub calls", sub { my $c = sub { "anon(@_)" }; my $o = Obj->new(k => shift); join " ", twice(21), main::twice(1), $c->(1, 2), $o->get("k"), Obj->new(x => 1)->get("x") }, ["v"]],
    ["regex match and substitution", sub { my $s = shift; my $n = () = $s =~ /o/g; (my $t = $s) =~ s/(o+)/<$1>/g; $t =~ s/^h/H/i; my $re = "l+"; my @m = $s =~ /($re)/; my $q = $s =~ m{^h.l$}x ? "x" : "-"; join "|", $n, $t, @m, $q, $s =~ /\$/ ? 1 : 0 }, ["hello world"], ["hal"], ['co$t']],
    ["ternary and chained conditions", sub { my $x = shift; $x < 0 ? "neg" : $x == 0 ? "zero" : $x < 10 ? "small" : "big" }, [-2], [0], [3], [30]],
    ["die and eval", sub { my $x = shift; my $r = eval { die "bad $x\n" if $x; "fine" }; defined $r ? $r : "caught $@" }, [0], ["it"]],
    ["string constants", sub { join "", "a\tb", 'q$x@y', "\x{263a}", "\n", "\\" }, []],
);

for my $c (@cases) {
    my ($name, $code, @inputs) = @$c;
    my $text = eval { $d->coderef2text($code) };
    if (!defined $text) { print "not ok $name: deparse failed: $@"; next }
    my $back = eval "sub $text";
    if (!$back) { print "not ok $name: does not compile: $@$text\n"; next }
    @inputs = ([]) unless @inputs;
    my @bad;
    for my $in (@inputs) {
        my $want = join "\x00", map { defined $_ ? $_ : "undef" } $code->(@$in);
        my $got = join "\x00", map { defined $_ ? $_ : "undef" } $back->(@$in);
        push @bad, "(@$in): [$want] vs [$got]" if $want ne $got;
    }
    print @bad ? "not ok $name: @bad\n$text\n" : "ok $name\n";
}

# a few exact texts
print $d->coderef2text(sub { my ($x, $y) = @_; return $x + $y * 2 }), "\n";
print $d->coderef2text(sub { $_[0] =~ s/a/b/g }), "\n";
print $d->coderef2text(sub () { 42 }), "\n";

# what has no text
print $d->coderef2text(\&B::svref_2object), "\n";
eval { $d->coderef2text("nope") };
print $@ =~ /^Usage: ->coderef2text\(CODEREF\)/ ? "usage error\n" : "other: $@";
eval { $d->coderef2text(sub { -e "/" }) };
print $@ =~ /^Can't deparse op ftis / ? "unknown op refused\n" : "other: $@";
