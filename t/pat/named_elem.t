# $+{name} and $-{name} as the first mention of the capture hashes, under
# strict and in strings: the element form must tie the hash by itself
use strict;
use warnings;
my $s = "2024-01-15 and 2023-12-31";
while ($s =~ /(?<y>\d{4})-(?<m>\d\d)-(?<d>\d\d)/g) {
    print "$+{y}/$+{m}/$+{d} at ", pos($s), "\n";
}
"ab" =~ /(?<x>a)(?<x>b)?/;
print "one: $+{x}; all: @{$-{x}}[0]; count: ", scalar @{ $-{x} }, "\n";
print "missing: ", defined $+{nope} ? "defined" : "undef", "\n";
