# Comparison blocks that compare looked-up values of the elements:
# orders, stability (elements told apart by identity), tie-breakers,
# descending and reversed forms, and the mixes where the block itself
# must run (missing keys, strings compared as numbers, ties, NaN).
use warnings;
my $seed = 11;
sub rnd { $seed = ($seed * 1103515245 + 12345) % 2147483648; $seed }
my @k = map { "w" . rnd() % 5000 } 1 .. 300;
my %seen; @k = grep { !$seen{$_}++ } @k;
my %h = map { ($_ => rnd() % 40) } @k;
our %g = %h;
my $hr = \%h;
my %pos; $pos{\$k[$_]} = $_ for 0 .. $#k;
sub ids { join(",", map { $pos{\$_} } @_[0 .. 14]) }
print ids(sort { $h{$a} <=> $h{$b} } @k), "\n";
print ids(sort { $h{$b} <=> $h{$a} } @k), "\n";
print ids(sort { $h{$b} <=> $h{$a} || $a cmp $b } @k), "\n";
print ids(sort { $h{$a} <=> $h{$b} or $b cmp $a } @k), "\n";
print ids(sort { $g{$a} cmp $g{$b} } @k), "\n";
print ids(sort { $hr->{$b} <=> $hr->{$a} } @k), "\n";
print ids(reverse sort { $h{$a} <=> $h{$b} } @k), "\n";
{ use integer; print ids(sort { $h{$a} <=> $h{$b} } @k), "\n"; }
my @in = @k; @in = sort { $h{$a} <=> $h{$b} || $a cmp $b } @in; print "@in[0 .. 4]\n";

# elements that are references: by a field of each
my @recs = map { [ "n$_", rnd() % 30, { name => "x" . rnd() % 50 } ] } 1 .. 200;
my %rpos; $rpos{$recs[$_]} = $_ for 0 .. $#recs;
sub rids { join(",", map { $rpos{$_} } @_[0 .. 14]) }
print rids(sort { $a->[1] <=> $b->[1] } @recs), "\n";
print rids(sort { $b->[-2] <=> $a->[-2] || $a->[0] cmp $b->[0] } @recs), "\n";
my @hrecs = map { $_->[2] } @recs;
my %hpos; $hpos{$hrecs[$_]} = $_ for 0 .. $#hrecs;
print join(",", map { $hpos{$_} } (sort { $a->{name} cmp $b->{name} } @hrecs)[0 .. 14]), "\n";

# float and wide-string values
my %f = map { ($_ => rnd() % 1000 / 7) } @k;
print ids(sort { $f{$a} <=> $f{$b} } @k), "\n";
my %u = map { ($_ => chr(0x100 + rnd() % 50) . "z") } @k;
print ids(sort { $u{$a} cmp $u{$b} } @k), "\n";
my %mix = %u; $mix{$k[3]} = "plain"; $mix{$k[7]} = "\xe9t\xe9";
print ids(sort { $mix{$a} cmp $mix{$b} } @k), "\n";

# the block itself runs: a missing key warns once per comparison it is in
my $warned = 0;
{ local $SIG{__WARN__} = sub { $warned++ };
  my %part = %h; delete $part{$k[5]};
  print ids(sort { $part{$a} <=> $part{$b} } @k), "\n"; }
print $warned ? "warned\n" : "silent\n";
# strings compared as numbers, and a NaN
my %s = map { ($_ => "" . $h{$_}) } @k;
print ids(sort { $s{$a} <=> $s{$b} } @k), "\n";
my %n = %f; $n{$k[2]} = 9**9**9 / 9**9**9;
{ no warnings; my @r = sort { $n{$a} <=> $n{$b} } @k; print scalar(@r), "\n"; }
# a tied hash is read through its FETCH as the block runs
package Count; sub TIEHASH { bless { d => $_[1], n => 0 } } sub FETCH { $_[0]{n}++; $_[0]{d}{$_[1]} }
package main;
tie my %t, 'Count', \%h;
print ids(sort { $t{$a} <=> $t{$b} } @k), " ", (tied(%t)->{n} > 2 * @k ? "fetched" : "few"), "\n";

# second comparisons of fields or looked-up values, and blocks of other
# shapes (which run as written)
my @pairs = map { [ "p" . rnd() % 7, rnd() % 5, "q" . rnd() % 3 ] } 1 .. 120;
my %ppos; $ppos{$pairs[$_]} = $_ for 0 .. $#pairs;
sub pids { join(",", map { $ppos{$_} } @_[0 .. 19]) }
print pids(sort { $a->[0] cmp $b->[0] or $a->[1] <=> $b->[1] } @pairs), "\n";
print pids(sort { $b->[1] <=> $a->[1] || $b->[2] cmp $a->[2] } @pairs), "\n";
print ids(sort { $h{$a} <=> $h{$b} || $u{$b} cmp $u{$a} } @k), "\n";
my @nums = map { rnd() % 50 } 1 .. 100;
print join(",", (sort { $a % 5 <=> $b % 5 || $a <=> $b } @nums)[0 .. 11]), "\n";
print join(",", (sort { $h{$a} <=> $h{$b} || 1 } @k)[0 .. 3]) eq join(",", (sort { $h{$a} <=> $h{$b} } @k)[0 .. 3]) ? "same\n" : "differ\n";
print ids(sort { $h{$a} - $h{$b} } @k), "\n";
print ids(sort { $h{$a} <=> $g{$b} } @k), "\n";
