$x = 5;
$y = $x * 2;
sub f { my $v = shift; return $v + 1 }
$z = f($y);
print "z=$z\n";
