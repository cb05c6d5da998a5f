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

# long runs: past the writer's first room for lone values and for bytes,
# broken by other values, and an array with holes past its filled end
my @long = map { $_ % 3 ? $_ * 1000 : -$_ } 1 .. 5000;
$long[2500] = "text";
$long[4000] = [1];
my @holes = (1, 2);
$holes[10] = 3;
$#holes = 20;
for my $way (["freeze", \&freeze], ["nfreeze", \&nfreeze]) {
    my $t = thaw($way->[1]->([\@long, \@holes, \@long]));
    my $sum = 0;
    $sum += $_ for grep { !ref && /^-?\d+$/ } @{ $t->[0] };
    print "$way->[0] long: ", scalar(@{ $t->[0] }), " $sum $t->[0][2500] @{ $t->[0][4000] } ",
        ($t->[0] == $t->[2] ? "same" : "apart"), " holes: ",
        join(",", map { defined $_ ? $_ : "u" } @{ $t->[1] }), "\n";
}

# strings among them: numbers used as text, wide and long ones, and an
# image the same as the one from copies never read as text
my @nums = (1 .. 3000, -5, 70000);
my $text = "@nums";
my @strs = (@nums, "caf\x{e9}", "\x{263a}x", "a" x 255, "b" x 256, "", "0.5");
for my $way (["freeze", \&freeze], ["nfreeze", \&nfreeze]) {
    my $t = thaw($way->[1]->(\@strs));
    my $same = grep { $t->[$_] eq $strs[$_] && utf8::is_utf8($t->[$_]) == utf8::is_utf8($strs[$_]) } 0 .. $#strs;
    print "$way->[0] strings: $same of ", scalar(@strs), " ", length($t->[-4]), " ", length($t->[-3]), "\n";
}
my @fresh = (1 .. 3000, -5, 70000);
print "as text: ", (freeze(\@nums) eq freeze([map { "$_" } @fresh]) ? "same" : "differs"), "\n";

# the bytes of small images: integers in and out of a byte, text, in both orders
my @small = (1, 200, -3, -200, "x", 2**31 - 1);
for my $way (["freeze", \&freeze], ["nfreeze", \&nfreeze]) {
    my $img = $way->[1]->(\@small);
    print "$way->[0] bytes: ", unpack("H*", substr($img, $way->[0] eq "freeze" ? 15 : 2)), "\n";
}
