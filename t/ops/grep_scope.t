# grep and map blocks: a match inside one pass stays inside it, and what a
# pass localizes is restored before the next.
"outer" =~ /(o\w)/;
my @g = grep { /(\d)/ && $1 > 1 } qw(a1 b c2 d3);
print "$1 @g\n";
my @m = map { /(\w)$/; $1 } qw(xa yb);
print "$1 @m\n";
my @n = map { "z$_" =~ /(z.)/ ? $1 : '-' } grep { /./ } qw(p q);
print "$1 @n\n";
our $lv = 'g';
my @l = grep { local $lv = $lv . $_; $lv eq 'gb' } qw(a b c);
print "$lv @l\n";
my @s = map { local $_ = $_ x 2; $_ } qw(u v);
print "@s\n";
