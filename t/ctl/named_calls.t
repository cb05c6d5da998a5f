# Calls through a sub's name or a lexical code reference: the glob or
# lexical is read at each call, so whatever it holds then (a redefined or
# localised sub, a stub, an inherited method cached in the glob, a native
# sub, an overloaded object, nothing) decides the call.
use warnings;
$SIG{__WARN__} = sub { print "warn: $_[0]" };
sub show { print join(" ", map { defined $_ ? $_ : "u" } @_), "\n" }

# context, targets and @_ of a plain named call
my @ctx;
sub ctx { push @ctx, wantarray ? "list" : defined(wantarray) ? "scalar" : "void"; return $ctx[-1] }
sub ctx_void { ctx(); 1 }
my @l = ctx();
my $s = ctx();
ctx();
ctx_void();
show(@l, $s, "|", @ctx);
sub count { return scalar @_ }
sub share { return count }
sub share_amp { &count }
show(count(1, 2, 3), share(4, 5), share_amp(6, 7, 8, 9), count());
sub add { my ($a, $b) = @_; return $a + $b }
my $t = 0;
$t = add($t, $_) for 1 .. 5;
show($t, add(add(1, 2), add(3, 4)));

# the glob changes between calls
sub greet { "first" }
my @seen;
for my $i (1 .. 3) {
    push @seen, greet();
    no warnings 'redefine';
    if ($i == 1) { *greet = sub { "second" } }
    if ($i == 2) { eval 'sub greet { "third" }' }
}
show(@seen);
sub inner { "inner" }
sub outer { return inner() }
{
    no warnings 'redefine';
    local *inner = sub { "localised" };
    show(outer());
}
show(outer());

# a stub, then AUTOLOAD, then nothing at all
sub later;
our $AUTOLOAD;
sub AUTOLOAD { return "auto($AUTOLOAD @_)" }
show(later(1));
{ no warnings 'redefine'; eval 'sub later { "defined @_" }'; }
show(later(2));
undef &AUTOLOAD;
sub gone { "here" }
show(gone());
undef &gone;
show(eval { gone(); 1 } ? "ran" : "died: $@");

# an inherited method cached in a glob is no named sub
package Base; sub hello { "hello from " . (ref $_[0] || $_[0]) }
package Derived; our @ISA = ('Base');
package main;
show(Derived->hello);
show(eval { Derived::hello('x'); 1 } ? "ran" : "died: $@");
show(Base::hello('Derived'));

# native subs and constants through a name
use constant PI4 => 3;
show(PI4, utf8::is_utf8("abc") ? 1 : 0, Internals::SvREADONLY($t) ? 1 : 0);

# caller, die and warn inside a named call
sub where { my @c = caller(0); return "$c[3] line $c[2]" }
sub relay { return where() }
show(where(), relay());
sub oops { die "oops at depth $_[0]\n" if $_[0] > 2; oops($_[0] + 1) }
show(eval { oops(0); 1 } ? "ran" : "died: $@");
sub warner { warn "careful\n"; return 5 }
show(warner() + 1);

# deep recursion warns once at depth 100
sub down { return $_[0] ? 1 + down($_[0] - 1) : 0 }
show(down(150));

# DESTROY of an argument copy when the call ends
package Obj; sub new { bless { n => $_[1] }, $_[0] } sub DESTROY { print "destroy $_[0]{n}\n" }
package main;
sub hold { my $o = shift; print "holding $o->{n}\n"; return 1 }
hold(Obj->new(1));
print "after hold\n";
sub keep { my $o = Obj->new(2); return $o }
my $k = keep();
print "kept $k->{n}\n";
undef $k;
print "end\n";

# methods found in the class's own table, or cached from a parent there
package Animal;
sub new { my ($c, %a) = @_; return bless {%a}, $c }
sub name { $_[0]{name} }
sub speak { my $s = shift; return $s->name . " says " . $s->sound(@_) }
sub sound { "..." }
sub ctx { return wantarray ? "list" : defined(wantarray) ? "scalar" : "void" }
sub where { my @c = caller(0); return "$c[3] line $c[2]" }
package Dog; our @ISA = ('Animal');
sub sound { "woof" . (@_ > 1 ? " x$_[1]" : "") }
sub fetch;
our $AUTOLOAD;
sub AUTOLOAD { return if $AUTOLOAD =~ /DESTROY/; return "autoloaded $AUTOLOAD" }
package main;
my $d = Dog->new(name => "rex");
my @m = $d->ctx;
my $m = $d->ctx;
show($d->speak, $d->speak(2), $d->name, @m, $m, $d->where);
show($d->fetch);
for my $i (1 .. 3) {
    push @seen, $d->sound;
    no warnings 'redefine';
    if ($i == 1) { *Dog::sound = sub { "arf" } }
    if ($i == 2) { @Dog::ISA = (); undef &Dog::sound; delete $Dog::{sound}; @Dog::ISA = ('Animal') }
}
show(splice(@seen, 3));
{
    no warnings 'redefine';
    local *Animal::name = sub { "local name" };
    show($d->speak);
}
show($d->speak, eval { $d->missing; 1 } ? "ran" : "died: $@");
{ package Dog; sub DESTROY { print "destroy dog $_[0]{name}\n" } }
sub walk { my $dog = Dog->new(name => $_[0]); return $dog->name }
show(walk("fido"));

# the body's first statement: its line, and temporaries made while the
# call cleared an @_ the previous run had made real
sub first_line { return (caller(0))[2] . " " . __LINE__ }
show(first_line());
sub empty {}
show(scalar(empty()), scalar(() = empty(1, 2)));
package Noisy; sub new { bless { n => $_[1] }, $_[0] } sub DESTROY { my $m = "gone $_[0]{n}"; print lc($m), "\n" }
package main;
my $runs = 0;
sub reify { push @_, Noisy->new($runs) if $runs++ < 2; return scalar @_ }
show(reify(1), reify(2), reify(3));

# calls through a lexical holding a code reference
my $n = 0;
my $cb = sub { $n++; return wantarray ? "list @_" : "scalar @_" };
my @cl = $cb->(1, 2);
my $cs = &$cb(3);
&$cb;
$cb->() for 1 .. 2;
show(@cl, $cs, $n);
sub outer_args { &$cb }
show(outer_args(7, 8));
my $fact;
$fact = sub { my $k = shift; return $k <= 1 ? 1 : $k * $fact->($k - 1) };
show($fact->(10));
my $code = \&greet;
show($code->());
{ no warnings 'redefine'; *greet = sub { "fourth" }; }
show($code->(), greet());
$code = \&utf8::is_utf8;
show($code->("x") ? 1 : 0);
$code = \&later;
show($code->(3));
$code = \&nowhere;
show(eval { $code->(); 1 } ? "ran" : "died: $@");
package Callable; use overload '&{}' => sub { my $s = shift; sub { "called $s->{name} @_" } };
package main;
$code = bless { name => "obj" }, 'Callable';
show($code->(1));
$code = bless sub { "blessed @_" }, 'Plain';
show($code->(2), ref $code);
$code = "greet";
{ no strict 'refs'; show($code->()); }
$code = undef;
show(eval { $code->(); 1 } ? "ran" : "died: $@");
$code = [1];
show(eval { $code->(); 1 } ? "ran" : "died: $@");
tie my $tied, 'Counted', sub { "tied @_" };
show($tied->(4), $Counted::fetches);
{ package Counted; our $fetches = 0; sub TIESCALAR { bless { v => $_[1] }, $_[0] } sub FETCH { $fetches++; $_[0]{v} } }

# methods by class name and by a name held in a variable
package Shape; sub new { my $c = shift; return bless { @_ }, ref($c) || $c } sub area { 0 }
sub describe { my $s = shift; return ref($s) . " " . $s->area }
package Square; our @ISA = ('Shape'); sub area { $_[0]{side} ** 2 }
sub create { my $c = shift; return $c->SUPER::new(side => $_[0]) }
package main;
my $sq = Square->create(3);
my $how = "describe";
my $cls = "Square";
show($sq->$how, $cls->new(side => 2)->area, Square::->new(side => 1)->$how(),
     scalar(my @x = Square->create(4)), $sq->new(side => 5)->area);
my $meth = "area";
show(eval { Shape->nosuch; 1 } ? "ran" : "died: $@");
show(eval { my $name = "nosuch"; $sq->$name; 1 } ? "ran" : "died: $@");
show(eval { "No::Class"->new; 1 } ? "ran" : "died: $@");
show(Square->can("area")->($sq), $sq->${\ "area"});
{ no warnings 'redefine'; local *Square::area = sub { "local area" }; show($sq->$meth, Square->area); }
show($sq->$meth);

# native subs through a name, a lexical and a method
use List::Util qw(sum max first);
my @nat = (sum(1 .. 4), max(3, 9, 2), scalar(first { $_ > 2 } 1 .. 5));
my $re = qr/ab+c/i;
my @pat = re::regexp_pattern($re);
my $pat = re::regexp_pattern($re);
my $nopat = re::regexp_pattern("plain");
my @nopat = re::regexp_pattern("plain");
my $layer = ZarnIO::get_layers(STDOUT);
show(@nat, "|", @pat, "|", $pat, "|", $nopat, scalar(@nopat), "|", $layer);
sub pass_args { &List::Util::sum }
my $none = List::Util::sum();
show(pass_args(5, 6, 7), $none, scalar(my @e = List::Util::sum()));
my $isa = \&UNIVERSAL::isa;
show($isa->($sq, "Shape") ? 1 : 0, $sq->isa("Square") ? 1 : 0, Square->can("describe") ? 1 : 0,
     $sq->UNIVERSAL::isa("Nope") ? 1 : 0);
show(eval { &Internals::SvREADONLY(); 1 } ? "ran" : "died: $@", eval { re::regname(); 1 } ? "ran" : "died: $@");
"abc" =~ /(?<first>a)(?<second>b)/;
show(scalar(re::regnames()), join(",", sort(re::regnames())), re::regnames_count());
