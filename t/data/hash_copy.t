# A hash copied whole into a lexical hash: the copy's contents and walk
# order, the values copied (not shared), the source's iterator reset, and
# the cases that take the plain assignment: ties, magic values, restricted
# hashes, wide and downgraded keys, a copy into a hash that holds entries.
use strict;
use warnings;
my %h = map { ("k$_" => $_ * 3) } 1 .. 500;
$h{undef} = undef;
$h{ref} = [1, 2];
$h{''} = 'empty key';
my %c = %h;
print scalar(keys %c), " ", join(',', (keys %c)[0 .. 9]), "\n";
print join(',', map { defined $c{$_} ? (ref $c{$_} ? 'ref' : $c{$_}) : 'u' } (sort keys %c)[0 .. 9]), "\n";
print "same order: ", (join(',', keys %c) eq join(',', keys %h) ? 1 : 0), "\n";
$c{k1} = 'changed';
print "source kept: $h{k1}, ref shared: ", ($c{ref} == $h{ref} ? 1 : 0), "\n";
# the source's iterator starts again
my ($first) = each %h;
each %h for 1 .. 5;
my %d = %h;
my ($again) = each %h;
print "iterator reset: ", ($first eq $again ? 1 : 0), "\n";
keys %h;
# in a loop, kept by reference
my @keep;
for my $n (1 .. 3) {
    my %e = %h;
    $e{pass} = $n;
    push @keep, \%e;
}
print join(' ', map { "$_->{pass}:" . scalar(keys %$_) } @keep), "\n";
# wide and downgraded keys
my %w = ("\x{263a}" => 1, "caf\xe9" => 2, plain => 3);
my $wide = "\x{e9}t\x{e9}"; utf8::upgrade($wide); $w{$wide} = 4;
my %wc = %w;
print join(',', map { sprintf '%vd', $_ } sort keys %wc), "\n";
# a tied source, a magic value
{ package TH; sub TIEHASH { bless { a => 1, b => 2 } } sub FETCH { $_[0]{$_[1]} } sub FIRSTKEY { my @k = sort keys %{$_[0]}; $k[0] } sub NEXTKEY { $_[1] eq 'a' ? 'b' : undef } }
tie my %t, 'TH';
my %tc = %t;
print join(',', map { "$_=$tc{$_}" } sort keys %tc), "\n";
{ package TS; sub TIESCALAR { bless [] } sub FETCH { 'fetched' } }
my %m = (x => 1);
tie $m{y}, 'TS';
my %mc = %m;
print join(',', map { "$_=$mc{$_}" } sort keys %mc), "\n";
# into a hash that already holds entries, and a hash copied onto itself
my %full = (old => 1);
%full = %h;
print exists $full{old} ? "old kept\n" : "old gone, " . scalar(keys %full) . "\n";
my %self = (a => 1, b => 2);
%self = %self;
print join(',', sort keys %self), "\n";
# DESTROY of what the target held
{ package D; sub DESTROY { print "destroyed $_[0][0]\n" } }
my %tgt = (obj => bless ['held'], 'D');
%tgt = (x => 1);
my %src = (obj2 => 1);
%tgt = %src;
print join(',', keys %tgt), "\n";
