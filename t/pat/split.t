# split: the special patterns, limits, captures and counting
$_ = "a,b,,c,,";
print join("|", split /,/), "\n";
print join("|", split(/,/, $_, -1)), "\n";
print join("|", split(/,/, $_, 2)), "\n";
print join("|", split " ", "  x  y\tz \n"), "\n";
print join("|", split(/\s+/, " a b")), "\n";
print join("|", split //, "abc"), "\n";
print join("|", split(//, "abc", 2)), "\n";
print join("|", split(/(,)/, "a,b")), "\n";
print join("|", map { defined $_ ? $_ : "u" } split(/(x)?,/, "a,b")), "\n";
print scalar(split(/,/, "a,b,c")), "\n";
print scalar(my @e = split(/,/, "")), "\n";
print join("|", split(/^/, "l1\nl2\nl3")), "\n";
print join("|", split(/ab/, "xabyabz")), "\n";
my @f = split /:/, "r:o:o:t";
print scalar(@f), " $f[3]\n";
# splitting straight into a package array, in list and scalar context
$s = "p,q,r";
@arr = split(/,/, $s);
print scalar(@arr), " @arr\n";
$n = (@arr2 = split(/,/, $s));
print "$n $arr2[2]\n";
our @chars = split //, "abc";
print "@chars\n";
