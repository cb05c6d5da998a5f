# Repeats the container ops so that a reference-count slip shows as a
# warning or panic on standard error.
my $n = 300;
my %h; my @a;
for my $i (1 .. $n) {
    my @x = (1, 2, 3, 4, 5);
    my @r = splice(@x, 1, 2, 'a', 'b', 'c');
    my $s = splice(@x, 0, 1);
    push @x, $i, $i;
    unshift @x, 1;
    my $p = pop @x; my $q = shift @x;
    my %g = (a => 1, b => 2, a => 3);
    my @l = (%g = (x => 1, x => 2));
    my $ref = [1, { k => [2] }];
    my $rr = \$ref;
    my @rs = \(@x);
    my ($u, $v) = ($i, $i + 1);
    ($u, $v) = ($v, $u);
    my @rev = reverse @x;
    my $str = reverse "abc$i";
    @x = reverse @x;
    my @sl = @x[0, 1];
    my @hs = @g{'x', 'y'};
    my @ls = (1, 2, 3)[1, 2];
    local $h{k} = $i;
    delete local $h{z};
    my $d = delete $g{x};
    my @k = keys %g; my @vv = values %g;
    my $aref;
    $aref->[3]{x} = 1;
    undef $aref;
    my $bl = bless {}, 'Foo';
}
print "ok\n";
