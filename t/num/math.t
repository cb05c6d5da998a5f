# math functions and number conversion
print int(-3.7), " ", int(3.7), " ", abs(-2147483648), " ", abs(-0.5), " ", sqrt(16), " ", sqrt(0), "\n";
print int(4294967295.4), " ", int(4294967295.6), " ", int(-2147483648.4), " ", int(-2147483648.6),
      " ", int(1e20), " ", int("12.9abc" + 0), " ", abs("-7"), "\n";
printf "%.6f %.6f %.6f %.6f\n", atan2(1, 1), atan2(0, -1), sin(1), cos(0);
printf "%.6f %.6f\n", exp(1), log(exp(2));
print hex("1F"), " ", hex("0x1F"), " ", hex("ff_ff"), " ", oct("0x1f"), " ", oct("x1F"), " ", oct("0b101"),
      " ", oct("b11"), " ", oct(" 755"), " ", oct("1_000"), " ", oct("0X1F"), " ", oct("37777777777"), "\n";
my $zero = 0;
my $neg = -1;
my $l;
eval { $l = log($zero) };   print $@;
eval { $l = log($neg) };    print $@;
eval { $l = sqrt($neg) };   print $@;
eval { $l = sqrt(-2.5) };   print $@;
my $nan = 9**9**9 - 9**9**9;
print log($nan) == log($nan) ? "number\n" : "nan\n";
# the same seed gives the same sequence; srand answers true
print srand(42), "\n";
my $first = "";
for my $i (1 .. 5) { $first .= rand() . " " }
srand(42);
my $second = "";
for my $i (1 .. 5) { $second .= rand() . " " }
print $first eq $second ? "repeat\n" : "differ\n";
srand(43);
my $third = "";
for my $i (1 .. 5) { $third .= rand() . " " }
print $first eq $third ? "same for another seed\n" : "another seed differs\n";
my $ok = 1;
for my $i (1 .. 200) {
    my $r = rand(10); $ok = 0 if $r < 0 || $r >= 10;
    my $n = rand(-10); $ok = 0 if $n > 0 || $n <= -10;
    my $z = rand(0); $ok = 0 if $z < 0 || $z >= 1;
}
print $ok ? "ranges ok\n" : "out of range\n";
srand(-1); my $x = rand(); srand(4294967295); print rand() == $x ? "same pattern\n" : "differ\n";
