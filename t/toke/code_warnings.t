sub foo {}
$SIG{INT} = foo;
$x = 1
&foo;
print $a[1,2], $x, @a;
