# keys, values and whole hashes in list context: the order each gives,
# the iterator reset, aliased values, key flags, and hashes with magic.
use Hash::Util qw(lock_keys unlock_keys);
my %h = map { ("k$_" => $_) } 1 .. 20;
my @each;
while (my ($k, $v) = each %h) { push @each, "$k=$v" }
my @k = keys %h;
my @v = values %h;
my @kv = %h;
print join(",", map { "$k[$_]=$v[$_]" } 0 .. $#k) eq join(",", @each) ? "same order\n" : "order differs\n";
print join(",", @kv) eq join(",", map { split /=/ } @each) ? "pairs agree\n" : "pairs differ\n";
my ($first) = each %h;
my $n = () = keys %h;
my ($again) = each %h;
print "$n ", $first eq $again ? "reset" : "not reset", "\n";
keys %h;
$_ *= 10 for values %h;
print join(",", map { $h{$_} } sort { $h{$a} <=> $h{$b} } keys %h), "\n";
$_ .= "!" for @k;
print exists $h{k1} ? "keys copied\n" : "keys shared\n";
print scalar(@k), " ", scalar(keys %h), " ", scalar(my @e = keys %{ +{} }), "\n";

my %d = (a => 1, b => 2, c => 3, d => 4);
while (my ($k) = each %d) { delete $d{$k} if $k eq 'b' || $k eq 'c' }
print join(",", sort keys %d), "\n";
my $seen = 0;
while (my ($k) = each %d) { delete $d{$k}; last if ++$seen == 1 }
print scalar(keys %d), " ", join(",", sort keys %d), "\n";

my %r = (x => 1, y => 2, z => 3);
lock_keys(%r);
delete $r{y};
print join(",", sort keys %r), " ", join(",", sort { $a <=> $b } values %r), " ", scalar(my @p = %r), "\n";
unlock_keys(%r);

my %u = ("caf\x{e9}" => 1, "\x{263a}" => 2, plain => 3);
for my $k (sort keys %u) { print length($k), utf8::is_utf8($k) ? "u" : "b", " " }
print "\n";

package TH;
sub TIEHASH { bless { data => { p => 1, q => 2 } } }
sub FIRSTKEY { print "FIRSTKEY\n"; my @k = sort keys %{ $_[0]{data} }; $_[0]{list} = \@k; shift @k }
sub NEXTKEY { print "NEXTKEY\n"; shift @{ $_[0]{list} } }
sub FETCH { print "FETCH $_[1]\n"; $_[0]{data}{$_[1]} }
package main;
tie my %t, 'TH';
my @tk = keys %t;
my @tv = values %t;
print "@tk @tv\n";
local $ENV{ZN_KEYS_TEST} = 'set';
print scalar(grep { $_ eq 'ZN_KEYS_TEST' } keys %ENV), "\n";
