# Arguments copied into new lexicals (`my (...) = @_;`, `my $x = shift;`):
# copies, not aliases; magic read once and in order; @_ that is tied,
# kept, reified or shared; targets that still hold a value.
my @log;
package Counted;
sub TIESCALAR { my ($c, $n, $v) = @_; bless { n => $n, v => $v }, $c }
sub FETCH { my $s = shift; push @log, "F$s->{n}"; $s->{v} }
sub STORE { my $s = shift; push @log, "S$s->{n}"; $s->{v} = shift }
package Arr;
sub TIEARRAY { my ($c, @v) = @_; bless [@v], $c }
sub FETCH { push @log, "AF$_[1]"; $_[0][$_[1]] }
sub FETCHSIZE { push @log, "AN"; scalar @{$_[0]} }
sub STORE { push @log, "AS$_[1]"; $_[0][$_[1]] = $_[2] }
sub STORESIZE { $#{$_[0]} = $_[1] - 1 }
sub SHIFT { push @log, "ASH"; shift @{$_[0]} }
package Obj;
sub new { my ($c, $n) = @_; bless { n => $n }, $c }
sub DESTROY { push @log, "D$_[0]{n}" }
package main;
sub show { my $s = join(" ", map { defined $_ ? $_ : "u" } @_); print "$s | @log\n"; @log = () }

# copies: changing the lexical leaves the caller's value alone
sub two { my ($a, $b) = @_; $a .= "!"; $b++; return "$a $b" }
my ($p, $q) = ("x", 5);
show(two($p, $q), $p, $q);
sub first { my $x = shift; $x .= "?"; return ($x, scalar @_) }
show(first($p, $q), $p);

# fewer and more arguments than targets, holes, nothing at all
sub three { my ($a, $b, $c) = @_; return ($a, $b, $c) }
show(three(1));
show(three(1, 2, 3, 4, 5));
show(three());
sub holes { $#_ = 3; my ($a, $b, $c, $d) = @_; return (scalar(@_), $a, $b, $c, $d) }
show(holes(7));
sub shift_holes { $#_ = 2; shift; my $x = shift; my $y = shift; my $z = shift; return ($x, $y, $z, scalar @_) }
show(shift_holes(1));

# tied and magical arguments: FETCH once each, in order
tie my $t1, 'Counted', 1, "one";
tie my $t2, 'Counted', 2, "two";
show(two($t1, $t2));
show(first($t2, $t1));
"abc" =~ /(b)/;
show(two($1, substr("hello", 1, 2)));
sub shift_two { my $x = shift; my $y = shift; return "$x-$y" }
show(shift_two($t1, $t2));

# a tied @_: the container's methods run, as for any array
sub tied_args { tie @_, 'Arr', 10, 20; my ($a, $b) = @_; my $c = shift; return ($a, $b, $c) }
show(tied_args(1, 2));

# @_ kept by a reference, a closure, or made real by an assignment
my $kept;
sub keep { $kept = \@_; my ($a, $b) = @_; $a = 0; return $a + $b }
my ($k1, $k2) = (3, 4);
show(keep($k1, $k2), "@$kept");
$kept->[0] = 30;
show($k1);
sub closure { my $c = sub { "@_" }; my ($a) = @_; my $r = sub { my ($x, $y) = @_; "$x/$y" }; return ($r->($a, 9), $c->(8)) }
show(closure(5));
sub real_args { @_ = (Obj->new(1), Obj->new(2)); my $x = shift; push @log, "shifted"; undef $x; push @log, "undef"; my ($y) = @_; return ref $y }
show(real_args());
show("after");

# &sub shares the caller's @_, and its copies are its own
sub inner { my ($a, $b) = @_; $a = "in"; return "$a $b" }
sub outer { my $r = &inner; my ($a, $b) = @_; return "$r / $a $b" }
show(outer("o1", "o2"));

# a target still holding a value when its statement runs again
sub again {
    my $i = 0;
  L: my ($o, $n) = @_;
    push @log, "n$n";
    if ($i++ < 2) { @_ = (Obj->new($i), $i); goto L }
    return $o->{n};
}
show(again(Obj->new(0), 0));
sub again_shift {
    my $i = 0;
  M: my $o = shift;
    push @log, "got$o->{n}";
    if ($i++ < 1) { unshift @_, Obj->new(9); goto M }
    return $o->{n};
}
show(again_shift(Obj->new(8)));

# recursion: each level has its own lexicals
sub walk { my ($n, $acc) = @_; return $acc if !$n; my $r = walk($n - 1, $acc . $n); return "$r<$n" }
show(walk(4, ":"));
sub depth { my $n = shift; return $n ? depth($n - 1) + $n : 0 }
show(depth(30));

# the statement as a value: context decides, as before
sub as_value { my ($a, $b) = @_ }
show(scalar(as_value(1, 2, 3)), as_value(4, 5, 6));
sub shift_value { my $x = shift }
show(shift_value(7), scalar(shift_value()));

# die inside a sub called in list context, after its arguments are taken
sub dies { my ($a, $b) = @_; my $o = Obj->new($a); die "died $b\n" }
my @r = eval { (1, dies(3, 4), 2) };
show(scalar(@r), $@);

# values that are globs, references and read-only constants
sub fh { my ($h, $r, $c) = @_; return (ref(\$h), ref $r, $c) }
show(fh(*STDOUT, [1], 42));
sub mod { my ($a) = @_; $a = 1; return $a }
show(mod(5), mod("const"));

# elements of @_ by constant index: aliases, holes, freed and missing ones
sub elems { $_[0] .= "+"; return (defined $_[1] ? $_[1] : "u", defined $_[3] ? "d" : "u", scalar @_) }
my $e = "e";
show(elems($e, 2), $e);
sub hole { $#_ = 2; return (defined $_[1] ? "d" : "u", defined $_[2] ? "d" : "u") }
show(hole(1));
our @pkg = (1, 2);
sub freed { @pkg = (); return defined $_[0] ? "kept $_[0]" : "gone" }
show(freed($pkg[0]));
sub write_far { $_[2] = "far"; return scalar @_ }
my @w = (1);
show(write_far(@w), scalar @w);

# a trailing array takes copies of the rest
sub rest { my ($a, @r) = @_; $r[0] .= "!" if @r; push @log, scalar(@r); return ($a, @r) }
my @src = ("s0", "s1", "s2");
show(rest(@src), "@src");
show(rest("only"));
show(rest());
sub rest_holes { $#_ = 3; my ($a, @r) = @_; return (scalar(@r), map { defined $_ ? $_ : "u" } @r) }
show(rest_holes(1, 2));
sub all_rest { my (@all) = @_; $all[0] = "c"; return scalar @all }
show(all_rest($e, 1), $e);
show(rest($t1, $t2, $t1));
my @keep_rest;
sub keep_rest { my ($n, @r) = @_; push @keep_rest, \@r; return $n ? keep_rest($n - 1, @r, $n) : scalar @r }
show(keep_rest(3), map { scalar @$_ } @keep_rest);
sub rest_again {
    my $i = 0;
  R: my ($x, @r) = @_;
    push @log, "r@r";
    if ($i++ < 1) { @_ = (1, 5, 6); goto R }
    return scalar @r;
}
show(rest_again(0, 7));
sub rest_objs { my ($a, @r) = @_; push @log, "body"; return }
rest_objs(1, Obj->new("r1"), Obj->new("r2"));
show("objs");

# a trailing hash takes copies of the pairs; odd, undefined, reference
# and magical keys go the general way (with its warnings)
{
    my @w;
    local $SIG{__WARN__} = sub { push @w, $_[0] =~ /^(.*?) at / ? $1 : $_[0] };
    use warnings;
    sub opts { my ($self, %o) = @_; push @log, join(",", map { "$_=" . (defined $o{$_} ? $o{$_} : "u") } sort keys %o); return scalar keys %o }
    my $v = "val";
    show(opts("s", a => 1, b => $v, a => 3), $v);
    show(opts("s"));
    show(opts("s", "odd"));
    show(opts("s", undef, 1));
    sub refkey { my ($self, %o) = @_; my ($k) = keys %o; return $k =~ /^ARRAY\(0x[0-9a-f]+\)$/ ? "refkey $o{$k}" : "other" }
    show(refkey("s", [1], 2));
    show(opts("s", $t1, $t2));
    show(opts("s", 1.5, undef, 7, $e));
    sub only_hash { my (%h) = @_; $h{x} = "changed" if exists $h{x}; return join ",", map { "$_$h{$_}" } sort keys %h }
    my $x = "orig";
    show(only_hash(x => $x, y => 2), $x);
    print "warnings: ", scalar(@w), "\n", map { "  $_\n" } @w;
}

# code a fetch runs while the arguments are taken sees the call's frame
# and its first statement
{
    package Peek;
    sub TIESCALAR { bless [], shift }
    sub FETCH { my @c = caller(1); push @log, "$c[3]:" . (caller(0))[2]; 7 }
}
sub peek_pair { my ($p, $q) = @_; return "$p,$q" }
sub peek_shift { my $p = shift; return $p }
tie my $peeked, 'Peek';
show(peek_pair($peeked, 1), peek_shift($peeked));
