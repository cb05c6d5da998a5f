# A double with no integer form as the right operand: whether the integer
# step gives it one decides between integer and double arithmetic, at the
# edges of the signed and unsigned ranges, for NaN, infinities and -0.0.
use B;
sub shape { my $o = B::svref_2object(\$_[0]); sprintf "%s:%x", ref($o), $o->FLAGS & 0x8000ff00 }

my @rights = ('-2147483649.0', '-2147483648.5', '-2147483648.0', '-2147483647.5', '-0.0', '0.5',
    '2147483647.0', '2147483647.5', '2147483648.0', '2147483648.5', '4294967295.0',
    '4294967295.5', '4294967296.0', '9**9**9', '-9**9**9', '(9**9**9)/(9**9**9)');
my @lefts = ('3', '2.5', '-7');
for my $rv (@rights) {
    my @out;
    for my $lv (@lefts) {
        for my $op ('+', '-', '*', '/', '<', '==', '>=') {
            my $code = "my \$one = 1; my \$r = ($rv) / \$one; my \$l = ($lv) / \$one; my \$x = \$l $op \$r; (\$x, \$r)";
            my ($x, $r) = eval $code;
            if ($@) { push @out, "$op:died"; next }
            push @out, "$op:" . (defined $x ? $x : 'undef') . '=' . shape($x) . '/' . shape($r);
        }
    }
    print "$rv: @out\n";
}
