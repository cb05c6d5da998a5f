# Hash::Util: locked key sets and values, hidden and legal keys, hv_store
use strict;
use warnings;
use Hash::Util qw(lock_keys unlock_keys lock_keys_plus lock_value unlock_value lock_hash
                  unlock_hash hash_locked hash_unlocked legal_keys hidden_keys all_keys hv_store
                  legal_ref_keys hidden_ref_keys);

my %h = (a => 1, b => 2);
lock_keys(%h);
delete $h{a};
my (@k, @p);
all_keys(%h, @k, @p);
print join(",", sort { $a cmp $b } legal_keys(%h)), " ", join(",", hidden_keys(%h)), " @k|@p\n";
eval { Hash::Util::legal_ref_keys([]) };
print $@;

# a locked key set refuses other keys; deleted keys stay allowed
eval { $h{c} = 3 };
print $@;
$h{a} = "back";
print "$h{a} ", hash_locked(%h), hash_unlocked(%h), " ";
unlock_keys(%h);
$h{c} = 3;
print join(",", sort keys %h), " ", hash_locked(%h), hash_unlocked(%h), "\n";

# an unrestricted hash: no hidden keys, legal keys are the keys
my %plain = (x => 1, y => 2, "\x{263a}" => 3);
print scalar(() = hidden_keys(%plain)), " ", join(",", sort(legal_keys(%plain))) eq join(",", sort keys %plain) ? "same" : "differ", "\n";

# a key list: exactly those keys, present or not
my %s = (one => 1);
lock_keys(%s, qw(one two three));
print join(",", sort(legal_keys(%s))), " [", join(",", sort(hidden_keys(%s))), "] ";
$s{two} = 2;
print join(",", sort keys %s), "\n";
unlock_keys(%s);
eval { lock_keys(%s, qw(one)) };
print $@ =~ /^Hash has key 'two' which is not in the new key set/ ? "refused\n" : "[$@]\n";
my %plus = (p => 1);
lock_keys_plus(%plus, qw(q r));
print join(",", sort(legal_keys(%plus))), " ", join(",", sort keys %plus), "\n";

# locked values and whole hashes
my %v = (k => 1, m => 2);
lock_keys(%v);
lock_value(%v, 'k');
eval { $v{k} = 9 };
print $@ =~ /^Modification of a read-only value attempted/ ? "value locked " : "[$@] ";
unlock_value(%v, 'k');
$v{k} = 9;
print "$v{k}\n";
unlock_keys(%v);
lock_hash(%v);
eval { $v{m} = 0 };
print $@ =~ /read-only/ ? "hash locked " : "[$@] ";
eval { delete $v{m} };
print $@ ? "no delete " : "deleted ";
unlock_hash(%v);
$v{m} = 0;
$v{new} = 1;
print join(",", map { "$_=$v{$_}" } sort keys %v), "\n";

# all_keys checks its arguments before touching the arrays
my @keep = ("untouched");
eval { &Hash::Util::all_keys(\%h, {}, \@p) };
print $@;
eval { &Hash::Util::all_keys(\%h, \@keep, "x") };
print $@, "@keep\n";
eval { &Hash::Util::all_keys([], \@keep, \@p) };
print $@;
eval { Hash::Util::hidden_ref_keys(\"s") };
print $@;
eval { &Hash::Util::legal_ref_keys() };
print $@;
print ref(&Hash::Util::all_keys(\%h, \@k, \@p)), "\n";

# the iterator is reset by the key lists
my %it = (a => 1, b => 2, c => 3);
my ($first) = each %it;
my @legal = legal_keys(%it);
my ($again) = each %it;
print defined($again) && $again eq (keys %it)[0] ? "restarted\n" : "continued\n";

# hv_store puts the value itself into the hash
my %hv;
my $val = 1;
hv_store(%hv, "k", $val);
$val = 2;
print $hv{k};
$hv{k} = 3;
print " $val\n";
eval { &Hash::Util::hv_store([], "k", 1) };
print $@;
my %locked = (a => 1);
lock_keys(%locked);
eval { hv_store(%locked, "zz", 1) };
print $@;
