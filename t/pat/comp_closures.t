#!zarn -w
# code blocks see the variables of their scope as the code runs: each
# call, recursion level, closure and loop alias its own; a qr// closes
# over them when it runs

# anonymous subs: their own variables, captured ones, loop aliases
my $g = "outer";
my $anon = sub { my $own = "own"; "y" =~ /y(?{ "$g+$own" })/; $^R };
print "anon: ", $anon->(), "\n";
my @subs;
for my $i (1 .. 3) { push @subs, sub { "y" =~ /y(?{ $i })/; $^R } }
for my $i (1 .. 2) { my $j = $i * 10; push @subs, sub { "y" =~ /y(?{ $j })/; $^R } }
print "closures: ", join(",", map { $_->() } @subs), "\n";
my $counter = do { my $n = 0; sub { "a" =~ /a(?{ ++$n })/; $^R } };
print "counter: ", join(",", map { $counter->() } 1 .. 3), "\n";
my $nested = sub { my $p = shift; return sub { "z" =~ /z(?{ "$p$_[0]" })/; $^R } };
print "nested: ", $nested->("a")->("1"), " ", $nested->("b")->("2"), "\n";

# qr// objects made in a sub keep that call's variables
sub make { my $n = shift; return qr/x(?{ $n * 10 })/ }
my @q = map { make($_) } 1 .. 3;
print "qr per call:";
for my $q (@q) { "x" =~ $q; print " $^R" }
print "\n";
sub aggr { my @a = @_; my %h = (n => scalar @_); return qr/(?{ "@a:$h{n}" })/ }
my @aq = (aggr(1, 2), aggr(3));
print "qr aggregates:";
for my $q (@aq) { "" =~ $q; print " $^R" }
print "\n";
sub depth { my $d = shift; my $q = qr/(?{ $d })/; my @r = $d > 1 ? depth($d - 1) : (); "" =~ $q; return ($^R, @r) }
print "qr recursion: @{[depth(3)]}\n";
my @many = map { my $i = $_; qr/a(?{ $i })/ } 1 .. 50;
my $sum = 0;
for (@many) { "a" =~ $_; $sum += $^R }
print "qr in a loop: $sum\n";

# a qr// holds the variable itself, not its value, and outlives its scope
my $x = 1;
my $live = qr/(?{ $x })/;
$x = 2;
"" =~ $live;
print "qr sees changes: $^R\n";
our $kept;
{ my $v = "inner"; $kept = qr/(?{ $v })/; }
"" =~ $kept;
print "qr after its scope: $^R\n";
my $copy = qr/$live/;
undef $live;
"" =~ $copy;
print "copy of a freed qr: $^R\n";
my $alt = qr/(?:foo|bar)(?{ "$x$&" })/;
"xbar" =~ $alt;
print "qr with a trie: $^R\n";
