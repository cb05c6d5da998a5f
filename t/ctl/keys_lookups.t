# Loops over a hash's keys that look each key up again, while the body
# changes the hash under them: deletes, clears, replacement, growth, ties
# and recursion all give the values the loop would give step by step.
my %h = map { ("k$_" => $_) } 1 .. 300;
my $sum = 0;
for my $k (keys %h) { $sum += $h{$k} }
print "$sum\n";

# entries deleted ahead of the loop and the current one
my %d = %h;
my ($seen, $missing) = (0, 0);
for my $k (sort keys %d) { defined $d{$k} ? $seen++ : $missing++; delete @d{map { "k$_" } 1 .. 150} }
print "$seen $missing ", scalar(keys %d), "\n";

# cleared, replaced and grown while walked
my %c = %h; my $n = 0;
for my $k (keys %c) { $n++ if exists $c{$k}; %c = () if $n == 40 }
print "$n\n";
my %r = %h; my $m = 0;
for my $k (keys %r) { $m += defined $r{$k} ? 1 : 0; %r = map { ("k$_" => 0) } 1 .. 1000 if $m == 10 }
print "$m\n";
my %g = %h; my $added = 0;
for my $k (keys %g) { $added += $g{$k} > 0; $g{"new$k"} = -1 }
print "$added ", scalar(keys %g), "\n";

# a tie in the middle: the lookups go to FETCH from then on
{ package Count; sub TIEHASH { bless { n => 0 } } sub FETCH { ++$_[0]{n} } sub CLEAR { } }
my %t = %h; my $fetched = 0;
for my $k (keys %t) { my $v = $t{$k}; $fetched = $v; tie %t, 'Count' if $fetched == 150 }
print "$fetched\n";

# the same loop one level down in a recursion, and a nested walk
sub walk { my ($hr, $depth) = @_; my %own = %$hr; my $s = 0;
           for my $k (keys %own) { $s += $own{$k}; $s += walk({ x => 1, y => 2 }, 1) if !$depth && $own{$k} == 1 }
           return $s }
print walk(\%h, 0), "\n";
my %o = map { ($_ => { map { ("i$_" => $_) } 1 .. 40 }) } 1 .. 40; my $t2 = 0;
for my $a (keys %o) { my $in = $o{$a}; for my $b (keys %$in) { $t2 += $in->{$b} } }
print "$t2\n";
