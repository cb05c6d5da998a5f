# concatenation, repetition, join, length and sprintf
my $x = "ab";
$x .= "cd";
print "$x\n";
my $y = "old";
$y = "new" . $y;
print "$y\n";
my $u;
$u .= "v";
print "$u\n";
my $n = 12 . 3.5;
print "$n\n";

# repetition: counts below 1 give nothing
print "-" x 5, "|", "ab" x 0, "|", "ab" x -1, "|", "ab" x 2.9, "|", 7 x 3, "\n";
my $r = "z";
$r x= 3;
print "$r\n";
print join(",", ("a", "b") x 2), "|", join(",", ("a", "b") x 0), "\n";

# join
print join(", ", "a", 1, "b"), "|", join("-"), "|", join("-", "x"), "|", join("", "a", "b"), "\n";
my $sep = "+";
print join($sep, 1, 2, 3, 4), "\n";

# length counts characters, and undef has no length
print length("abc"), " ", length(""), " ", length(-12), " ", length("\x{263A}\x{e9}"), "\n";
my $none;
print defined(length($none)) ? "defined" : "undef", "\n";

# sprintf
print sprintf("%05.1f|%-3s|", 3.14159, "x"), "\n";
print sprintf("%d-%s-%x-%%", 42, "z", 255), "\n";
print length(sprintf("%s", "\x{263A}")), "\n";
