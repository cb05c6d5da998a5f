# Assignments that make a new hash element: the same entries, key order,
# bucket use and iteration as ever, and the cases that are no plain store.
use Hash::Util qw(lock_keys);
my %h;
my @k = map { "k$_" } 1 .. 200;
$h{$_} = [$_] for @k;
my $c = 0;
$h{$_} = $c++ for qw(x y z);
print scalar(keys %h), " ", join(",", (keys %h)[0 .. 9]), "\n";
print "fill: ", scalar(%h), "\n";
my ($first) = each %h;
$h{late} = 1;
my $n = 1;
$n++ while each %h;
print "first $first, walked $n\n";
delete $h{$_} for @k[0 .. 99];
$h{$_} = "again" for @k[0 .. 9];
print scalar(keys %h), " ", join(",", (sort keys %h)[0 .. 4]), "\n";

# keys that are not plain byte strings, and values with magic
my %u;
my $uk = "\x{263a}";
$u{$uk} = 1;
$u{42} = "num";
my $nk = 7;
$u{$nk} = "iv key";
print join(",", map { sprintf "%vd", $_ } sort keys %u), "\n";
package TS;
sub TIESCALAR { bless [$_[1]] }
sub FETCH { $_[0][0] }
package TH;
our @log;
sub TIEHASH { bless {} }
sub STORE { push @log, "STORE $_[1]"; $_[0]{$_[1]} = $_[2] }
sub FETCH { $_[0]{$_[1]} }
package main;
tie my $tv, 'TS', "tied value";
my %m;
my $key = "t";
$m{$key} = $tv;
print "$m{t}\n";
tie my %th, 'TH';
$th{$key} = 5;
print "@TH::log $th{t}\n";

# a restricted hash refuses, autovivification and ||= take their own way
my %r = (a => 1);
lock_keys(%r);
my $bad = "b";
print eval { $r{$bad} = 2; 1 } ? "stored" : $@ =~ /^(Attempt to access disallowed key 'b' in a restricted hash)/ ? $1 : $@, "\n";
my %v;
my $vk = "auto";
$v{$vk}{inner} = 1;
$v{$vk . "2"} ||= "or";
print join(",", map { "$_=" . (ref $v{$_} || $v{$_}) } sort keys %v), "\n";

# the new element is the one assigned to, and the statement's value
my %s;
my $sk = "s";
my $ref = \($s{$sk} = "val");
$$ref .= "!";
print "$s{s}\n";
