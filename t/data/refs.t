my @a = (1, 2, 3);
my %h = (k => 'v');
my $s = 5;
sub f { 1 }
print ref(\$s), " ", ref(\@a), " ", ref(\%h), " ", ref(\\$s), " ", ref(\*STDOUT), "\n";
my $cr = \&f;
print ref($cr), "\n";
print ref($s) eq '' ? "empty" : "not", "\n";
my $o = bless {}, 'Foo::Bar';
print ref($o), "\n";
my $r = [1, [2, 3], { x => 4 }];
print $r->[1][1], " ", $r->[2]{x}, " ", scalar(@$r), "\n";
my %auto;
$auto{x}{y} = 1;
print ref($auto{x}), " ", $auto{x}{y}, "\n";
my $u;
$u->[2] = 'z';
print ref($u), " ", scalar(@$u), "\n";
print *STDOUT{NAME}, " ", *STDOUT{PACKAGE}, "\n";
our @g = (7);
print ${ *g{ARRAY} }[0], " ", defined(*g{HASH}) ? "hash" : "nohash", "\n";
my @refs = \(my $p, my $q);
print scalar(@refs), " ", ref($refs[0]), "\n";
my @two;
for my $i (1, 2) { push @two, \($i + 10) }
print ${ $two[0] }, " ", ${ $two[1] }, "\n";
my $rr = \@a;
push @$rr, 4;
print scalar(@a), " ", $$rr[3], " ", ${$rr}[0], "\n";
