sub byn { $b <=> $a }
my @x = sort byn 1, 3, 2;
print "@x\n";
@x = sort { $a <=> $b } 3, 1, 2;
print "@x\n";
