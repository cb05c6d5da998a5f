# Hash elements under string, shared, numeric and UTF-8 keys, read and
# written in place, created, vivified, localized, deleted and tied.
my %h = map { ("k$_" => $_) } 1 .. 200;
my $sum = 0;
$sum += $h{$_} for keys %h;
my ($k, $miss) = ('k7', 'nope');
print "$sum $h{$k} ", defined $h{$miss} ? "def" : "undef", " ", exists $h{$miss} ? "e" : "ne", "\n";
$h{$k} .= '!'; $h{$miss} = 'new';
print "$h{k7} $h{nope} ", scalar(keys %h), "\n";
my %n = (1 => 'one', 2.5 => 'x', "a\0b" => 'nul');
my ($one, $nul) = (1, "a\0b");
print "$n{$one} $n{1} $n{2.5} $n{$nul}\n";
my %u = ("caf\x{e9}" => 'latin', "\x{263a}" => 'smile');
my $wide = "\x{263a}"; my $lat = "caf\x{e9}"; utf8::upgrade($lat);
print "$u{$wide} $u{$lat}\n";
my %v;
my $x = $v{a}{b};
print exists $v{a} ? "vivified" : "not", " ", exists $v{a}{b} ? "b" : "no b", "\n";
$v{list}[2] = 'z';
print scalar(@{ $v{list} }), "\n";
{ local $h{$k} = 'local'; print "$h{$k}\n"; }
print "$h{$k}\n";
delete $h{$k};
print defined $h{$k} ? "def" : "undef", " ", exists $h{$k} ? "e" : "ne", "\n";
my $r = \%h;
$r->{$miss} = 'via ref';
print "$h{nope}\n";
package TH; sub TIEHASH { bless {} } sub FETCH { print "FETCH $_[1]\n"; uc $_[1] }
sub STORE { print "STORE $_[1] $_[2]\n" } sub EXISTS { 0 }
package main;
tie my %t, 'TH';
my $got = $t{$k}; $t{$k} = 1;
print "$got\n";
use Hash::Util qw(lock_keys);
my %locked = (a => 1, b => 2);
delete $locked{a};
lock_keys(%locked, qw(a b));
my ($ka, $kz) = ('a', 'zz');
print defined $locked{$ka} ? "def" : "undef", " $locked{b}\n";
eval { my $y = $locked{$kz} }; print $@;
$locked{$ka} = 5; print "$locked{a}\n";
