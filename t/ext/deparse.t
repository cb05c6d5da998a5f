# Subs turned back into text: each text compiles to a sub that behaves
# like the original on every input.
use strict;
use warnings;
use B::Deparse;

our @g = (5, 3, 9);
our %gh = (k => 'v');
our $gs = "G";
sub twice { return 2 * $_[0] }
sub byrev { $b cmp $a }
sub Obj::new { my ($c, %a) = @_; return bless {%a}, $c }
sub Obj::get { my ($s, $k) = @_; return $s->{$k} }
{
    package Sub;
    our @ISA = ('Obj');
    sub get { my $s = shift; return "sub:" . $s->SUPER::get(@_) }
}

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
    ["more precedence", sub { my ($x, $y, $z) = @_; my $p = $x; my $q = $p = 3; join ",", -$x ** 2, 2 ** 3 ** 2, $x - ($y - $z), !$x && $y, ($x || $y) && $z, $x . $y x 2, ($x + $y) x 2, -(-$x), $q, 10 % 3 * 2, 1 << 2 + 1, 7 & 3 | 8, $x <=> $y || $y cmp $z, not($x) || 5 }, [2, 3, 4], [0, 1, 1]],
    ["numbers", sub { join ",", 1.5, -3, 0.1 + 0.2, 1e20, 4294967295, -2147483648, 0x10, "007", 1_000 }],
    ["references", sub { my $r = { a => [1, 2, 3], h => { x => 9 } }; my $s = \"str"; my $ar = $r->{a}; my @c = @$ar; my %hh = %{ $r->{h} }; join ",", $$s, ${$ar}[1], @{$r->{a}}[0, 2], scalar(@$ar), keys %hh, $#{$ar}, $#c, ref $r, ref \@c, @$ar[1], "@{[ 1 + 1 ]}" }],
    ["increments", sub { my %h; my @a = (0); my $i = 5; $h{x}++; ++$h{x}; $a[0]--; my $j = $i++ + ++$i; my $k = $i--; join ",", $h{x}, $a[0], $i, $j, $k }],
    ["interpolation", sub { my @a = (1, 2); my %h = (k => "v"); local $" = "-"; "a@a b$h{k} c$a[1] d${\ 'x'} e@{[ scalar @a ]} $main::gs $gs" }],
    ["labels", sub { my @r; OUTER: for my $i (1 .. 3) { for my $j (1 .. 3) { next OUTER if $j == 2; last OUTER if $i == 3; push @r, "$i$j" } } join ",", @r }],
    ["do-while, modifiers and bare blocks", sub { my $i = 0; my @r; do { push @r, $i; $i++ } while ($i < 3); do { $i-- } until $i <= 0; my $c = 0; $c++ while $c < 4; $c-- until $c < 2; { local $gs = "in"; push @r, $gs; last; push @r, "never" } my $v = do { 1; 2 }; join ",", @r, $i, $c, $v }],
    ["while my", sub { my @a = (1, 2, 0, 3); my @r; while (my $x = shift @a) { push @r, $x } while (defined(my $y = shift @a)) { push @r, "y$y" } join ",", @r }],
    ["string functions", sub { my $s = shift; local $_ = "TOP"; join "|", sprintf("%03d-%s", 7, $s), substr($s, 1, 2), index($s, "l"), ucfirst(lc $s), reverse($s) . "", scalar reverse("ab"), join(":", split(//, "abc")), join(":", split(/,/, "a,b,,c", 2)), join(":", split(" ", " x  y ")), lc, length $s, chr(65), ord("a"), abs(-3), int(2.7), sprintf("%.2f", sqrt(16)) }, ["Hello"]],
    ["sort forms", sub { join ",", (sort byrev qw(a c b)), (reverse sort { $a <=> $b } 3, 1, 2), (sort { $b <=> $a } 1, 3, 2), (sort { lc($a) cmp lc($b) or $a cmp $b } qw(b A a)), (sort @_) }, [qw(z y)]],
    ["file handles", sub { my $buf = ""; open(my $fh, ">", \$buf) or die; print $fh "a", "b"; print {$fh} "c"; printf $fh "%d", 5; local $_ = "u"; print $fh $_; close $fh; join ",", $buf, -e "/" ? 1 : 0, -d "/" ? "d" : "-", -f "/" ? "f" : "-" }],
    ["context", sub { my @a = (4, 5, 6); my $n = @a; my ($first) = @a; my $last = $a[-1]; my $w = wantarray ? "list" : "scalar"; my $c = () = (1, 2, 3); "$n $first $last $w $c" }],
    ["hash functions", sub { my %h = (a => 1, b => 2, c => 3); my @p; for my $k (sort keys %h) { push @p, "$k=$h{$k}" } while (my ($k, $v) = each %h) { $h{$k} = $v * 10 } delete @h{qw(a b)}; join ",", @p, %h, exists $h{c} ? "y" : "n", scalar(keys %h) }],
    ["code refs and strict refs", sub { my $f = sub { "f(@_)" }; my %t = (go => \&twice); my @r = ($f->(1), &$f(2), &{$f}(3), $t{go}->(4), &twice(5)); my $m = "twice"; no strict 'refs'; push @r, &$m(6), "main"->can("twice")->(7); join ",", @r }],
    ["methods", sub { my $o = Obj->new(k => 3); my $m = "get"; my $cl = "Obj"; join ",", $o->get("k"), $o->$m("k"), $cl->new(k => 4)->get("k") }],
    ["local and our", sub { our $lo = 1; my $r = sub { $main::lo }; my $x; { local $main::lo = 2; $x = $r->() } local @g = (1); "$x $main::lo @g" }],
    ["unless else", sub { my $x = shift; unless ($x) { return "no" } else { return "yes" } }, [0], [1]],
    ["low-precedence logic", sub { my ($x, $y) = @_; my @r; push @r, "a" if $x and $y; push @r, "o" if $x or $y; push @r, "n" unless $x; push @r, "x" if $x xor $y; $x or push @r, "or"; $y and push @r, "and"; join ",", @r }, [0, 1], [1, 1], [0, 0]],
    ["tr and ranges", sub { my $s = shift; (my $t = $s) =~ tr/a-z/A-Z/; my $n = ($s =~ tr/l//); (my $d = $s) =~ tr/a-f//cd; (my $q = $s) =~ tr/a-z//s; join ",", $t, $n, $d, $q, 1 .. 3, 'a' .. 'c' }, ["hello"]],
    ["list operators", sub { my @a = (1 .. 5); my @s = splice(@a, 1, 2); my @b = (1, 2) x 2; my ($p, $q) = (10, 20)[1, 0]; join ",", @a, @s, @b, $p, $q, (4, 5, 6)[-1] }],
    ["warn and die with objects", sub { my @w; local $SIG{__WARN__} = sub { push @w, $_[0] }; warn "w1\n"; eval { die { code => 5 } }; my $e = $@->{code}; eval { die "x\n" }; join ",", @w, $e, $@ }],
    ["more patterns", sub { my $s = "a1b22c333"; my @all = $s =~ /(\d+)/g; my $c = 0; $c++ while $s =~ /\d/g; (my $u = $s) =~ s/(\d+)/length($1)/ge; my $re = qr/B(\d)/i; my ($m) = $s =~ $re; my $q = "x/y'z"; $q =~ s{/}{|}; $q =~ s/'/"/; join ",", @all, $c, $u, $m, $q, $s =~ /^a/ ? 1 : 0, $s !~ /z/ ? 1 : 0, "a.b" =~ /^a\.b$/ ? 1 : 0 }],
    ["split forms", sub { my ($re, $s) = @_; my ($k, $v) = split /=/, "a=b=c", 2; join "|", split($re, $s), split(/(,)/, $s, 2), $k, $v }, [",", "a,b,c"], ["b", "abc"]],
    ["SUPER and lvalue substr", sub { my $s = "abc"; substr($s, 0, 1) = "Z"; package Sub; join ",", Sub->new(k => 1)->get("k"), $s, lc(substr $s, 0, 2), $_[0]->SUPER::get("k") }, [Sub->new(k => 2)]],
    ["map and sort over structures", sub { my @o = map { { n => $_ } } 3, 1, 2; my %h = map { ($_ => 1) } qw(a b); my %g = map { $_, 2 } qw(c); join ",", (map { $_->{n} } sort { $a->{n} <=> $b->{n} } @o), sort(keys %h), keys %g, map { @$_ } map { [$_, $_ * 2] } 1, 2 }],
    ["results stored straight into lexicals", sub { my ($x, $y, $z) = @_; $z = $x . $y; $y = length $x; $x = -$y; my $j = join "-", $x, $z; "$x $y $z $j" }, ["ab", "c", 0]],
    ["integer pragma", sub { use integer; my $x = 7 / 2; no integer; my $y = 7 / 2; "$x $y" }],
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
my $proto = eval "sub " . $d->coderef2text(sub ($;@) { $_[0] * 1.5 });
print "prototype ", prototype($proto), ", ", $proto->(3), "\n";

# what has no text
print $d->coderef2text(\&B::svref_2object), "\n";
eval { $d->coderef2text("nope") };
print $@ =~ /^Usage: ->coderef2text\(CODEREF\)/ ? "usage error\n" : "other: $@";
eval { $d->coderef2text(sub { times }) };
print $@ =~ /^Can't deparse op tms / ? "unknown op refused\n" : "other: $@";
