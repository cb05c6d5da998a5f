our $x = 5; my $y = 2;
format STDOUT =
@<<< @>>>
$x,  $y
.
write;
print "done\n";
