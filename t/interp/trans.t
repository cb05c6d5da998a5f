my $s = "hello";
(my $t = $s) =~ tr/a-y/b-z/;
print "$t\n";
($t = "a-b\$x") =~ tr/a\-b$/123S/;
print "$t\n";
