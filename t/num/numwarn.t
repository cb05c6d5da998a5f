#!zarn -w
# the assignment forms of + - | ^ take an undefined variable as 0 silently
my $x; $x += 5;
my $y; $y -= 1;
my $v; $v |= 1;
my $t; $t ^= 3;
my $p; $p++;
my $q; $q--;
print "$x $y $v $t $p $q\n";
# the others read it, and warn
my $u; my $s = $u + 5;
my $m; $m *= 2;
my $w; $w &= 1;
my $z; $z <<= 1;
my $n = "abc" + 1;
my $i = int($u);
print "$s $m $w $z $n $i\n";
