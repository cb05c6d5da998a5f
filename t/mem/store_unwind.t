# Dying in the middle of a store: an in-place sort whose comparison dies
# leaves the array writable, and the values a dying STORE of a tied array
# or hash never took are freed.
package TA;
sub TIEARRAY  { bless [], shift }
sub FETCH     { $_[0][$_[1]] }
sub STORE     { die "store\n" if $main::die; $_[0][$_[1]] = $_[2] }
sub FETCHSIZE { scalar @{$_[0]} }
sub STORESIZE { $#{$_[0]} = $_[1] - 1 }
sub CLEAR     { @{$_[0]} = () }
sub EXTEND    { }
package TH;
sub TIEHASH  { bless {}, shift }
sub STORE    { die "store\n" if $main::die; $_[0]{$_[1]} = $_[2] }
sub CLEAR    { %{$_[0]} = () }
package main;

require "./growth.pl";
my $sanitized = sanitized();

our @pkg = (3, 1, 2);
my @lex = (3, 1, 2);
for my $r (\@pkg, \@lex) {
    eval { @$r = sort { die "cmp\n" } @$r };
    my $err = $@;
    eval { push @$r, 4; @$r = sort { $a <=> $b } @$r };
    print "after a dying comparison: $err", "  then: ", ($@ || "@$r\n");
}

our $die;
tie our @t, 'TA';
tie our %h, 'TH';
my @cases = (
    [ 'sort of a tied array', sub { eval { @t = sort @t } } ],
    [ 'list into a tied array', sub { eval { @t = (1 .. 16) } } ],
    [ 'list into a tied hash', sub { eval { %h = (1 .. 16) } } ],
);
for my $c (@cases) {
    my ($name, $code) = @$c;
    my $run = sub { $die = 0; @t = (3, 1, 2) x 5; $die = 1; $code->(); $die = 0 };
    $run->() for 1 .. 300;
    my $err = $@;
    my $before = pages();
    $run->() for 1 .. 10000;
    my $grown = $sanitized ? 0 : pages() - $before;
    chomp $err;
    print "$name ($err): ", ($grown < 16 ? "ok" : "grew by $grown pages"), "\n";
}
@t = (5, 4, 6);
@t = sort { $a <=> $b } @t;
print "tied sort: @t\n";
