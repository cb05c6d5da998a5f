# A constant list folded at compile time runs and frees its own ops: the
# messages of the rest of the compile name no op of it.
use utf8;
my @list = (1 .. 3);
my $bad = "ÿ";
print scalar(@list), "\n";
