$_ = "to stderr\n";
print STDERR;
$_ = "x";
print length, "\n";
print uc, "\n";
sub first { return shift }
print first(4, 5), "\n";
@ARGV = (9, 8);
print shift, "\n";
@a = (3, 1, 2, 10);
print join(",", sort { $b <=> $a } @a), "\n";
print join(",", sort { $a <=> $b } @a), "\n";
print join(",", sort @a), "\n";
print join(",", sort { $b cmp $a } @a), "\n";
print join(",", reverse sort { $a <=> $b } @a), "\n";
print join(",", map { $_ * 2 } grep { $_ > 1 } @a), "\n";
print join(",", map { ($_, $_) } 1, 2), "\n";
