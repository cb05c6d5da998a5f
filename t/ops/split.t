$_ = "hello big world";
@w = split;
print scalar(@w), "\n";
print join("|", split(//, "abc", -1)), "\n";
my @lim = split(/,/, "a,b,,,", -1);
print scalar(@lim), "\n";
print join("|", split(/,/, "a,b,c,d", 2)), "\n";
