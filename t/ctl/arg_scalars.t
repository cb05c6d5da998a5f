# `my ($a, $b, ...) = @_` into scalars only: each target, whatever its
# slot held at the previous run, ends with the flags, slots and body the
# general copy gives it; references are counted and dropped in time.
my $zarn = $^X;
sub dump_of {
    my ($code) = @_;
    my $out = `$zarn -e '$code' 2>&1`;
    $out =~ s/0x[0-9a-f]+/0x/g;
    return $out;
}
my $subs = '$| = 1; use Dizer::Izoz; sub two { my ($a, $b) = @_; Dump($a); Dump($b); return } '
    . 'package O; sub DESTROY { print "D$_[0][0]\n" } package main;';
# (first, second) argument pairs, run in turn through the same two slots
my @calls = (
    '1, -2', '~0, 3', '[5], undef', 'do { my $u = 1; undef $u; ($u, 4) }', '"text", 6',
    '7, 8', '2.5, 9', '10, 11', 'do { my $v = 12; "$v"; ($v, $v + 0) }', '13, (bless [1], "O")',
    'do { print "after\n"; 14 }', '',
);
print dump_of("$subs " . join(" ", map { "print qq{-- \Q$_\E\\n}; two($_);" } @calls));

# one, three and four targets; more than four take the general runner
print dump_of('use Dizer::Izoz; sub one { my ($a) = @_; Dump($a) } one(5); one("s"); one(6); one();'
    . ' sub four { my ($a, $b, $c, $d) = @_; return join ",", map { defined $_ ? $_ : "u" } ($a, $b, $c, $d) }'
    . ' sub three { my ($a, $b, $c) = @_; return "$a$b$c" }'
    . ' sub five { my ($a, $b, $c, $d, $e) = @_; return "$a$b$c$d$e" }'
    . ' $#_ = -1; sub hole { $#_ = 3; my ($a, $b, $c, $d) = @_; Dump($c); return scalar @_ }'
    . ' print four(1, [2], 3.5), " ", three("a", 2, "c"), " ", five(1 .. 5), " ", hole(0), "\n"');

# the same value twice, a value that is also its own target slot's
# previous content, and a reference whose last holder is the target
package O2;
sub new { bless [$_[1]], $_[0] }
sub DESTROY { print "D$_[0][0] " }
package main;
sub same { my ($a, $b) = @_; $a .= "x"; return "$a$b" }
my $n = 4;
print same($n, $n), " $n\n";
sub last_ref { my ($r, $s) = @_; print "in$r->[0] "; return $s }
print last_ref(O2->new(1), 2), "\n";
print last_ref(O2->new(2)), " ret\n";
sub self_pass { my ($x, $y) = @_; return $y ? self_pass($x + 1, $y - 1) . "<$x" : "$x" }
print self_pass(0, 3), "\n";
