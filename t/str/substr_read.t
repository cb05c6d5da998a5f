# substr read with three arguments: inside, at and past the ends, negative
# and string arguments, character strings, and the target reused.
use warnings;
local $SIG{__WARN__} = sub { print "warn: ", $_[0] =~ /^(.*?) at /, "\n" };
my $s = "GATTACA";
my @cases = ([0, 3], [4, 3], [5, 9], [7, 1], [6, 0], [-3, 2], [2, -1], [-9, 3], ["1", "2"], [1.9, 2.2], [8, 1]);
for my $c (@cases) {
    my $r = substr($s, $c->[0], $c->[1]);
    print defined $r ? "[$r]" : "undef", " ";
}
print "\n";
my $u = "caf\x{e9}\x{263a}x";
print length(substr($u, 3, 2)), " ", substr($u, 4, 2) eq "\x{263a}x" ? "chars" : "bytes", "\n";
my @parts = map { substr("abcdef", $_, 2) } 0 .. 5;
print "@parts\n";
my $n = 12345;
print substr($n, 1, 3) + 1, "\n";
"xyz" =~ /(y.)/;
print substr($1, 0, 1), "\n";
my %count;
$count{ substr($s, $_, 2) }++ for 0 .. length($s) - 2;
print join(",", map { "$_=$count{$_}" } sort keys %count), "\n";
