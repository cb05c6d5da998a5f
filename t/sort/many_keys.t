# Sorts of many plain strings or integers: the order, stability (the
# elements themselves, not only their values), descending and reversed
# forms, in-place sorts, and the mixes that keep the general comparison.
my $seed = 7;
sub rnd { $seed = ($seed * 1103515245 + 12345) % 2147483648; $seed }
sub digest { my $s = 0; my $i = 0; for (@_) { $s = ($s * 31 + length($_) + ord($_ . "\0") + $i++) % 1000003 } $s }

# strings sharing long prefixes, embedded NULs, empty strings, short keys
my @w;
for my $i (1 .. 400) {
    my $r = rnd();
    push @w, ("prefix__" x ($r % 3)) . chr(65 + $r % 26) . ($r % 7 ? "" : "\0") . ($r % 1000);
}
push @w, "", "", "a", "a\0", "a\0\0", "abcdefgh", "abcdefghi", "abcdefg", "\xff", "\x80x";
print join("|", map { (my $c = $_) =~ s/\0/<0>/g; $c } (sort @w)[0 .. 15]), "\n";
print digest(sort @w), " ", digest(reverse sort @w), " ", digest(sort { $b cmp $a } @w), "\n";
print digest(sort { $a cmp $b } @w), "\n";

# equal strings keep their order: the elements are told apart by identity
my @dup = map { "k" . ($_ % 5) } 1 .. 60;
my %pos; $pos{\$dup[$_]} = $_ for 0 .. $#dup;
print join(",", map { $pos{\$_} } (sort @dup)[0 .. 11]), "\n";
print join(",", map { $pos{\$_} } (sort { $b cmp $a } @dup)[0 .. 11]), "\n";
print join(",", map { $pos{\$_} } (reverse sort @dup)[0 .. 11]), "\n";

# numbers: stringified for a string sort, compared as integers otherwise
my @n = map { (rnd() % 2001) - 1000 } 1 .. 300;
print join(",", (sort @n)[0 .. 9]), "\n";
print join(",", (sort { $a <=> $b } @n)[0 .. 9]), " ", digest(sort { $a <=> $b } @n), "\n";
print join(",", (sort { $b <=> $a } @n)[0 .. 9]), " ", digest(reverse sort { $a <=> $b } @n), "\n";
{ use integer; print join(",", (sort { $a <=> $b } @n, 2**31, -2**31)[0 .. 4]), "\n"; }
my @ndup = map { $_ % 4 } 1 .. 40;
my %npos; $npos{\$ndup[$_]} = $_ for 0 .. $#ndup;
print join(",", map { $npos{\$_} } (sort { $a <=> $b } @ndup)[0 .. 11]), "\n";
print join(",", map { $npos{\$_} } (sort { $b <=> $a } @ndup)[0 .. 11]), "\n";

# in place
my @ip = @w; @ip = sort @ip; print digest(@ip), "\n";
my @np = @n; @np = sort { $a <=> $b } @np; print "$np[0] $np[-1] ", scalar(@np), "\n";

# mixes that take the general comparison: floats, wide and byte strings,
# undefined values, references
my @f = map { rnd() % 100 / 8 } 1 .. 50;
print join(",", (sort { $a <=> $b } @f)[0 .. 5]), "\n";
my @u = map { $_ % 3 ? chr(0x100 + $_) : chr(0xe0 + $_ % 30) } 1 .. 40;
print join(",", map { ord } (sort @u)[0 .. 7]), "\n";
{ no warnings; my @un = ((map { "x$_" } 1 .. 20), undef, "", undef);
  print join(",", map { defined $_ ? "'$_'" : "u" } (sort @un)[0 .. 4]), "\n"; }
my @r = map { [$_] } 1 .. 20;
print scalar(grep { ref } sort @r), "\n";

# floats and integers together, negative zero, and a NaN (left to the
# general comparison: it equals everything)
my @fl = map { my $r = rnd(); $r % 3 ? ($r % 2001 - 1000) / 8 : $r % 50 } 1 .. 300;
push @fl, -0.0, 0, 0.0, 1e300, -1e300, 2**40;
print join(",", (sort { $a <=> $b } @fl)[0 .. 8]), " ", digest(sort { $a <=> $b } @fl), "\n";
print join(",", (sort { $b <=> $a } @fl)[0 .. 8]), "\n";
my %fpos; $fpos{\$fl[$_]} = $_ for 0 .. $#fl;
print join(",", map { $fpos{\$_} } grep { $_ == 0 } sort { $a <=> $b } @fl), "\n";
my @nan = (@fl, 9**9**9 / 9**9**9);
print scalar(my @sn = sort { $a <=> $b } @nan), "\n";
