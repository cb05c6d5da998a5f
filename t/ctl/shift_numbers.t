# `my $x = shift` of numbers that live in bodies of their own (read as
# strings once): the copy keeps each flag and slot the general copy
# keeps, whatever the target held at its previous run.
my $zarn = $^X;
sub dump_of {
    my ($code) = @_;
    my $out = `$zarn -e '$code' 2>&1`;
    $out =~ s/0x[0-9a-f]+/0x/g;
    return $out;
}
my $subs = 'use Dizer::Izoz; sub take { my $x = shift; Dump($x); return $x } sub str { my $v = shift; my $s = "$v"; return $v }';
# sources: integer, negative, unsigned, float, integer read as float
my @src = ('my $v = 42; "$v"; $v += 0; $v', 'my $v = -7; "$v"; $v -= 0; $v', 'my $v = ~0; "$v"; $v |= 0; $v',
           'my $v = 2.5; "$v"; $v *= 1; $v', 'my $v = 3; "$v"; $v += 0; $v + 0.5; $v', 'my $v = 42; "$v"; $v');
for my $s (@src) {
    print "-- $s\n";
    # the same target slot: empty, then after each earlier kind of value
    print dump_of("$subs my \@r = (take(do { $s }), take(\"text\"), take(do { $s }), take(1.25), take(do { $s }), take(9), take(do { $s })); print qq{\@r\\n}");
}
# recursion: each depth has its own target
print dump_of('use Dizer::Izoz; sub down { my $n = shift; return $n if $n < 1; my $s = "$n"; return down($n - 1) . ",$n" } my $v = 3; "$v"; $v += 0; print down($v), "\n"');
