use utf8;
my $s = q«abc«;
print length($s), "\n";
my $t = q{été};
print length($t), "\n";
sub café { 7 }
print café(), "\n";
