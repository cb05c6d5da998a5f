# + and - of a double that has no integer form yet with a plain integer:
# a whole double takes its integer form (kept in it) and the sum is an
# integer, anything else sums as doubles; the results, their forms and the
# left operand's form afterwards, for each operand shape the ops see.
use B;
sub shape { my $o = B::svref_2object(\$_[0]); sprintf "%s:%x", ref($o), $o->FLAGS & 0x8000ff00 }

my @doubles = ('0.0', '-0.0', '3.0', '-3.0', '2.5', '-2.5', '2147483647.0', '-2147483648.0',
    '2147483648.0', '4294967295.0', '4294967296.0', '1e300', '-1e300', '9**9**9', '-9**9**9',
    '(9**9**9)/(9**9**9)', '1e-300');
my @ints = (0, 1, -1, 7, 2147483647, -2147483648);

# the double as a division makes it (a plain double body) and as a
# lexical that held a string and then a double (a body with every slot)
my @makers = (
    [ plain => sub { "my \$one = 1; my \$d = ($_[0]) / \$one;" } ],
    [ full  => sub { "my \$one = 1; my \$d = 'x'; \$d = ($_[0]) / \$one;" } ],
);
my @forms = (
    [ 'lexicals', '$d + $i', '$d - $i' ],
    [ 'constant', '$d + CONST', '$d - CONST' ],
    [ 'stacked', '($d * 1) + $i', '($d * 1) - $i' ],
    [ 'stacked constant', '($d * 1) + CONST', '($d * 1) - CONST' ],
    [ 'assign', 'do { $d += $i; $d }', 'do { $d -= $i; $d }' ],
);
for my $m (@makers) {
    my ($mname, $make) = @$m;
    for my $dv (@doubles) {
        my @out;
        for my $iv (@ints) {
            for my $f (@forms) {
                my ($fname, @exprs) = @$f;
                for my $e (@exprs) {
                    (my $x = $e) =~ s/CONST/$iv/;
                    my $code = $make->($dv) . " my \$i = $iv; my \$r = $x; (\$r, \$d)";
                    my ($r, $d) = eval $code;
                    die $@ if $@;
                    push @out, "$r " . shape($r) . ' ' . shape($d);
                }
            }
        }
        # one digest line per double keeps the table readable
        my %count;
        $count{$_}++ for @out;
        print "$mname $dv: ", join('; ', map { "$_ x$count{$_}" } sort keys %count), "\n";
    }
}

# a loop that starts on a whole double and keeps adding integers
my $acc = 10.0;
$acc = $acc + $_ for 1 .. 3;
my $dec = 1.5;
$dec = $dec - $_ for 1 .. 3;
print "loops $acc ", shape($acc), " $dec ", shape($dec), "\n";
