# A scope exit whose restore of a local runs a tied STORE or DELETE that
# dies still releases what the restore held: the container is destroyed
# when its scope ends, not at program end, and repeated dies do not grow.
require "./growth.pl";
my $sanitized = sanitized();

our ($die_store, $exists);
package TH;
sub TIEHASH { bless {} }
sub FETCH { 1 }
sub STORE { die "store\n" if $main::die_store }
sub EXISTS { $main::exists }
sub DELETE { die "delete\n" }
sub DESTROY { print "  destroy hash\n" }
package TA;
sub TIEARRAY { bless {} }
sub FETCH { }
sub STORE { }
sub FETCHSIZE { 3 }
sub EXISTS { 0 }
sub DELETE { die "delete\n" }
sub DESTROY { print "  destroy array\n" }
package TS;
sub TIESCALAR { bless {} }
sub FETCH { 1 }
sub STORE { die "store\n" if $main::die_store }
sub DESTROY { print "  destroy scalar\n" }
package main;

our $s;
my @cases = (
    [ 'missing hash element', sub { tie my %t, 'TH'; eval { local $t{new} = 5 }; $@ } ],
    [ 'missing array element', sub { tie my @a, 'TA'; eval { local $a[5] = 5 }; $@ } ],
    [ 'existing hash element', sub {
        tie my %t, 'TH'; $exists = 1;
        eval { local $t{old} = 5; $die_store = 1 };
        $die_store = $exists = 0; $@ } ],
    [ 'package scalar', sub {
        tie $s, 'TS';
        eval { local $s = 5; $die_store = 1 };
        $die_store = 0; untie $s; $@ } ],
);
for my $c (@cases) {
    my ($name, $code) = @$c;
    print "$name:\n";
    my $err = $code->();
    print "  died: $err";
}

# the same without the destructors' output, many times over
{ no warnings 'redefine'; *TH::DESTROY = *TA::DESTROY = *TS::DESTROY = sub { } }
for my $c (@cases) {
    my ($name, $code) = @$c;
    $code->() for 1 .. 300;
    my $before = pages();
    $code->() for 1 .. 10000;
    my $grown = $sanitized ? 0 : pages() - $before;
    print "$name repeated: ", ($grown < 16 ? "ok" : "grew by $grown pages"), "\n";
}
