# Doubles written as text by sprintf, by stringification and by numeric
# format fields, across precisions, flags, ties and magnitudes.
my @vals = (0, -0.0, 0.5, -0.5, 1.5, 2.5, 3.14159265358979, -3.14159265358979, 1e-5, 1e15, 1e16, 1e21, 1e-7,
    1/3, 2/3, -1/7, 99.995, 0.045, 123456789.987654321, 1e300, 1e-300, 9**9**9, -9**9**9, 4294967295.5, 5e-324);
my @fmts = ('%f', '%.0f', '%.1f', '%.2f', '%.10f', '%8.2f', '%-8.2f|', '%08.2f', '%+.2f', '% .2f', '%+08.3f',
    '%#.0f', '%#8.0f', '%g', '%.3g', '%.15g', '%.17g', '%10g|', '%-10g|', '%010g', '%+g', '%G', '%.3G', '%#g',
    '%.0g', '%e', '%.2e', '%#.0e', '%E', '%12.4e', '%-12.3E|', '%+e', '%010.2e', '% .16e', '%5.1f%%', '%s', '%v02x', '%.30f', '%.25f', '%3$s %1$.2f', '%*.*f');
for my $f (@fmts) {
    for my $v (@vals) {
        my $s = $f eq '%*.*f' ? sprintf($f, 9, 3, $v) : $f eq '%3$s %1$.2f' ? sprintf($f, $v, 0, 'x') : sprintf($f, $v);
        print "$f [$v] => $s\n";
    }
}
print 0.1 + 0.2, " ", 1e15 + 0.3, " ", 1/7, " ", -1e-5, " ", 1.5e-4, " ", 12345678901234567, "\n";
# stringification of many values of every magnitude
my ($sum, $x) = (0, 0.7);
for my $i (1 .. 3000) {
    $x = $x * 1.37 + 1 / $i;
    $x /= 1e9 if $x > 1e12;
    my $t = "" . ($x * ($i % 2 ? 1 : -1) / 10 ** ($i % 40));
    $sum = ($sum * 31 + unpack("%32C*", $t)) % 1000003;
    print "$t\n" if $i % 300 == 0;
}
print "checksum $sum\n";
# numeric fields of a picture
for my $v (0, -0.0, 3.14159, -3.14159, 0.005, -0.005, 2.5, 99.999, -99.999, 12345.678, 1e10, undef) {
    $^A = '';
    formline(q{[@###.##] [@0##.##] [@##] [^##.#] [@.###] [@###########.####] [@0###]}, ($v) x 7);
    print "$^A\n";
    $^A = "";
    formline(q{[@#.#####] [@0#########.#] [@###]}, ($v / 7) x 3);
    print "$^A\n";
}
