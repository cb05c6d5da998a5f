# Arrays of integers of each record size, mixed with other values, from
# memory and from a file, whole and cut short at every byte.
use strict;
use warnings;
use Storable qw(freeze nfreeze thaw store retrieve);

my @vals = (0, 1, -128, 127, 128, -129, 2**31 - 1, -2**31, 4294967295, "9", 1.5, undef, -7);
my $data = [@vals, [5, -5, 500], \$vals[1]];
for my $way (["freeze", \&freeze], ["nfreeze", \&nfreeze]) {
    my $img = $way->[1]->($data);
    my $t = thaw($img);
    print "$way->[0]: ", join(",", map { defined $_ ? (ref $_ ? ref $_ : $_) : "undef" } @$t),
        " inner @{ $t->[13] }\n";
    my %seen;
    for my $n (0 .. length($img) - 1) {
        my $r = eval { thaw(substr($img, 0, $n)) };
        my $what = $@ ? ($@ =~ /^(.*?) at /s)[0] : defined $r ? "value" : "undef";
        $seen{$what} .= "$n ";
    }
    print "  cut at $_: $seen{$_}\n" for sort keys %seen;
}
my $file = "int_arrays.$$";
store([1 .. 5, 1000, -1000], $file) or die;
print "from a file: @{ retrieve($file) }\n";
unlink $file;

# every integer takes a tag: references after them find what they point at
my $s = "shared";
my @list = (1, 2, \$s, 300, -4, [7], \$s, 100000, 5);
for my $way (["freeze", \&freeze], ["nfreeze", \&nfreeze]) {
    my $t = thaw($way->[1]->([\@list, \@list, [@list[0, 1]], \$list[2]]));
    my ($a, $b, $c, $d) = @$t;
    print "$way->[0] refs: ", ($a == $b ? "same" : "apart"), " ", ($a->[2] == $a->[6] ? "same" : "apart"),
        " ", ($$d == $a->[2] ? "same" : "apart"), " ${ $a->[6] } @$c $a->[7]\n";
}
