# How a call ends: `return` and the sub's end give back one value in
# scalar context, or a list, while the sub's lexicals, @_, the temporaries
# and the sub's own reference are undone.  What the caller gets, when
# objects die and what they see, must not depend on the shape of the call.
use warnings;
use Scalar::Util qw(weaken);
$SIG{__WARN__} = sub { print "warn: $_[0]" };
sub show { print join(" ", map { defined $_ ? $_ : "u" } @_), "\n" }

package Obj;
my @log;
sub new { my ($c, $n) = @_; return bless { n => $n }, $c }
sub DESTROY {
    my $self = shift;
    my @in;
    for my $i (1 .. 4) { my $s = (caller($i))[3]; push @in, $s if $s }
    push @log, "D:$self->{n}" . (@in ? " in " . join("<", @in) : "");
}
sub val { return length $_[0]{n} }
package main;
sub flush { show("log", @log); @log = () }

# values of every kind, by return and by the sub's end, at depth one and
# in recursion; each result is the caller's own copy
our $g = "global";
sub r_num { my $n = shift; return $n * 2 }
sub e_num { my $n = shift; $n * 2 }
sub r_lex { my $s = shift; return $s }
sub e_lex { my $s = shift; $s }
sub r_float { return 0.5 + $_[0] }
sub r_glob { return $g }
sub e_glob { $g }
sub r_anon { return [ @_ ] }
sub r_none { return }
sub e_empty { }
sub r_undef { return undef }
my @v = (r_num(3), e_num(4), r_lex("str"), e_lex(5), r_float(1), r_glob(), e_glob(),
         scalar(@{ r_anon(1, 2, 3) }), r_none(), e_empty());
show(@v);
my ($x, $y) = (scalar(r_none()), scalar(e_empty()));
show($x, $y, r_undef());
my $p = r_num(10);
my $q = r_num(20);
$p++;
show($p, $q);
my @l = r_glob();
$l[0] .= "!";
show($g, @l);
sub fib { my $n = shift; return $n < 2 ? $n : fib($n - 1) + fib($n - 2) }
sub fib_end { my $n = shift; $n < 2 ? $n : fib_end($n - 1) + fib_end($n - 2) }
show(fib(15), fib_end(12));
sub lrec { my $n = shift; return $n if $n <= 0; my @r = lrec($n - 1); return $n + $r[0] }
show(lrec(6), join(",", map { lrec($_) } 1 .. 4));
sub strs { my $n = shift; return $n ? strs($n - 1) . $n : "s" }
show(strs(5));

# lists
sub two { return (1, 2) }
sub mixed { my $a = shift; return ($a, [ $a ], "c") }
my @m = mixed(7);
show(scalar(two()), two(), $m[0], $m[1][0], $m[2], scalar(@m));

# objects in the sub's lexicals die at its end, before the caller goes on,
# and see the sub as their caller's caller
sub holder { my $o = Obj->new("lex"); push @log, "body"; return 5 }
sub holder_end { my $o = Obj->new("lexend"); push @log, "body"; 6 }
push @log, "got " . holder();
push @log, "got " . holder_end();
my @hl = holder();
push @log, "list @hl";
flush();
sub two_objs { my $a = Obj->new("a"); my $b = Obj->new("b"); return "ab" }
push @log, two_objs();
flush();

# a reference held elsewhere too lives on; a weak one does not hold it
my $keep = Obj->new("kept");
sub borrow { my $r = $keep; return $r->{n} }
sub borrow_rec { my ($r, $n) = @_; return $n ? borrow_rec($r, $n - 1) + 1 : 0 }
show(borrow(), borrow_rec($keep, 5));
flush();
sub weak { my $w = $keep; weaken($w); return defined $w ? "weak" : "gone" }
show(weak());
undef $keep;
flush();
sub weak_last { my $o = Obj->new("wl"); my $w = $o; weaken($w); undef $o; return defined $w ? 1 : 0 }
show(weak_last());
flush();

# temporaries made while returning die before the caller sees the value
sub tmp_rec {
    my $n = shift;
    return 0 unless $n;
    return Obj->new("t$n")->val + tmp_rec($n - 1);
}
push @log, "sum " . tmp_rec(3);
flush();
sub tmp_ret { my $n = shift; return $n ? Obj->new("r$n") : undef }
sub tmp_keep { my $n = shift; return $n ? tmp_ret($n) : undef }
{
    my $o = tmp_keep(1);
    push @log, "have $o->{n}";
}
flush();

# lexicals captured by a closure, tied or read-only keep their own exit
my @subs;
sub capture { my $c = shift; push @subs, sub { $c }; return $c + 1 }
show(capture(1), capture(2), map { $_->() } @subs);
package Counter;
my $fetches = 0;
sub TIESCALAR { my $v = $_[1]; return bless \$v, $_[0] }
sub FETCH { $fetches++; return ${ $_[0] } }
sub STORE { ${ $_[0] } = $_[1] }
package main;
sub tied_lex { tie my $t, "Counter", 41; return $t + 1 }
sub tied_ret { tie my $t, "Counter", "v"; return $t }
show(tied_lex(), tied_ret(), $fetches);
sub for_alias { for my $e (@_) { return $e } }
show(for_alias(3, 4));

# @_ made real, replaced or localised; the caller's @_ comes back
sub real_args { @_ = (9, 8); push @_, 7; return scalar(@_) }
sub swap_args { *_ = [1, 2, 3, 4]; return scalar(@_) }
sub local_args { local *_ = [5]; return $_[0] }
sub keeps_args { my @in = @_; my $n = real_args(1); my $m = swap_args(); return "@in|@_|$n|$m" }
show(keeps_args("a", "b"), real_args(), local_args(1, 2));
my @stash;
sub hold_args { push @stash, \@_; return $_[0] }
show(hold_args(10), hold_args(20), map { "@$_" } @stash);

# a sub that replaces or undefines itself during its first call
sub selfdef { no warnings 'redefine'; *selfdef = sub { "new" }; return "old" }
show(selfdef(), selfdef());
sub selfgone { undef &selfgone; return "once" }
show(eval { selfgone() } // "died: $@");

# return out of a loop, an eval, a sort sub and with no arguments (&name;)
sub from_loop { for my $i (1 .. 5) { return $i * 10 if $i == 3 } return -1 }
sub from_block { { my $z = 4; return $z } }
sub from_eval { my $r = eval { return 7; 1 }; return "eval $r" }
sub bynum { return $a <=> $b }
sub noargs { return scalar(@_) . ":" . ($_[0] // "u") }
sub passes { &noargs }
show(from_loop(), from_block(), from_eval(), join(",", sort bynum 10, 2, 33, 4), passes(6, 7), &noargs);

# caller and die inside a called sub at each depth
sub where { my @c = caller(0); return "$c[3] line $c[2]" }
sub deeper { return where() }
show(where(), deeper());
sub dies { my $o = Obj->new("dying"); die "oops\n" }
sub calls_dies { my $k = Obj->new("outer"); dies(); return "no" }
show(eval { calls_dies() } // "caught $@");
flush();

# calls for no value leave nothing for the caller, by return or the end
sub v_ret { my $o = Obj->new("vr"); return (1, 2, 3) }
sub v_end { my $o = Obj->new("ve"); my @x = (4, 5); @x }
sub v_bare { return }
v_ret();
push @log, "after vr";
v_end();
push @log, "after ve";
v_bare() for 1 .. 2;
flush();
my @z = (1, do { v_end(); v_ret(); 2 }, 3, map { v_end(); $_ } 4, 5);
show(@z);
flush();

# a return of one value, wherever it is taken
our $lvg = 1;
sub lv_ret :lvalue { return $lvg }
sub pick { my $n = shift; return $n > 1 ? [ $n ] : $n ? "one" : undef }
my @picked = map { my @r = pick($_); scalar(@r) . ":" . (ref $r[0] ? "[$r[0][0]]" : $r[0] // "u") } 0 .. 2;
show(@picked, scalar(pick(2)->[0]), eval "return 5", eval { lv_ret() = 3; $lvg });
sub el { my ($a, $h) = @_; return $_[2] ? $a->[1] : $h->{k} }
show(el([1, 2], { k => "v" }, 1), el([1, 2], { k => "v" }, 0));
tie my @ta, "TiedArr";
sub tel { return $ta[1] }
package TiedArr;
my $afetch = 0;
sub TIEARRAY { return bless [10, 20], $_[0] }
sub FETCH { $afetch++; return $_[0][$_[1]] }
sub FETCHSIZE { return 2 }
package main;
show(tel(), scalar(my @tl = tel()), $afetch);
sub void_one { my $o = Obj->new("vo"); return $o->{n} }
void_one();
flush();

# method calls for no value, a value and a list
package Meth;
my @ctx;
sub new { return bless { n => 0 }, shift }
sub bump { my $s = shift; push @ctx, wantarray ? "list" : defined(wantarray) ? "scalar" : "void"; $s->{n} += @_ ? $_[0] : 1 }
sub pair { my $s = shift; push @ctx, defined(wantarray) ? "value" : "void"; return ($s->{n}, -$s->{n}) }
package main;
my $mo = Meth->new;
$mo->bump for 1 .. 3;
$mo->bump(10);
$mo->pair;
my $mn = $mo->bump;
my @mp = $mo->pair;
show($mo->{n}, $mn, @mp, @ctx);

# return from inside blocks that open scopes of their own
sub from_if { my $x = shift; if ($x) { my $y = Obj->new("if$x"); my $z = $x * 2; return $z } 0 }
sub from_do { my $r = do { my $d = Obj->new("do"); return "$d->{n}!" }; "never" }
sub from_nested { for my $i (1) { if ($i) { my $q = Obj->new("nest"); return $q->{n} } } }
sub from_map { my @m = map { return "map$_" if $_ == 2; $_ } 1 .. 3; "never" }
push @log, from_if(3), from_if(0), from_do(), from_nested(), from_map();
my @fl = (from_if(4), scalar(from_map()));
push @log, "@fl";
flush();
