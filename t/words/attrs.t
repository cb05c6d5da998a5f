our $x;
sub h : lvalue method { $x }
our $y : unique;
my $z = 1 ? 2 : 3;
my $q = $z ? 1 : 2;
sub k : locked {}
sub n :lvalue:method { }
