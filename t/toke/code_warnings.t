sub foo {}
$SIG{INT} = foo;
$x = 1
&foo;
print $a[1,2], $x, @a;
$y = study /2/;
$y = length /2/;
$y = -e -1;
