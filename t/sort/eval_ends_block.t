# An eval that dies as the last op of a block run by a nested loop (a sort
# comparison, a List::Util callback) gives undef to that block, which ends
# there; the program goes on.
use List::Util qw(first);
my @cases = (
    [ 'sort, eval block',  sub { join ",", sort { eval { die "a\n" } } 2, 1, 3 } ],
    [ 'sort, string eval', sub { join ",", sort { eval q{ die "b\n" } } 2, 1, 3 } ],
    [ 'sort, eval works',  sub { join ",", sort { eval { $b <=> $a } } 2, 1, 3 } ],
    [ 'first, eval block', sub { my $f = first { eval { die "c\n" } } 1, 2; defined $f ? $f : "undef" } ],
    [ 'first, eval works', sub { first { eval { $_ > 1 } } 1, 2, 3 } ],
);
for my $c (@cases) {
    my ($name, $code) = @$c;
    my $got = $code->();
    chomp(my $err = $@);
    print "$name: $got", ($err ? " ($err)" : ""), "\n";
}
print "still running\n";
