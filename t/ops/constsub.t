sub PI() { 3 }
print PI + 1, "\n";
sub E() { "e" }
print E . E, "\n";
sub E() { "f" }
