# loop forms and loop control
my $i = 0;
while ($i < 3) { print "w$i "; $i++ }
until ($i == 0) { print "u$i "; $i-- }
for (my $j = 0; $j < 3; $j++) { print "c$j " }
print "\n";
for my $n (1 .. 3) { next if $n == 2; print $n }
print "\n";
OUTER: for my $a (1 .. 3) {
    INNER: for my $b (1 .. 3) {
        next OUTER if $b == 2;
        last OUTER if $a == 3;
        print "$a$b ";
    }
}
print "\n";
# last with a label skips inner loops and bare blocks without complaint
L1: for my $a (1 .. 2) {
    for my $b (1 .. 2) {
        { last L1 if $a == 2; }
        print "[$a$b]";
    }
}
print "\n";
my $count = 0;
for my $n (1 .. 3) {
    $count++;
    redo if $count == 2;
    print "r$n ";
}
print "count $count\n";
# a lexical declared in the condition keeps its value across redo
my $tries = 0;
while (my $got = ($tries < 1 ? "first" : "")) {
    $tries++;
    if ($tries == 2) { print "redo kept $got\n"; last }
    redo;
}
my $k = 0;
{ $k++; last; $k = 100 }
print "bare block $k\n";
my $seen = 0;
{ $seen++; redo if $seen < 3 }
print "bare redo $seen\n";
do { $k++ } while ($k < 5);
print "do-while $k\n";
$k = 0;
$k++ while $k < 4;
print "modifier $k\n";
# integer ranges at the edge of the counter
my $steps = 0;
for my $n (2147483646 .. 2147483647) { $steps++ }
print "edge $steps\n";
$steps = 0;
for my $n (2147483647 .. 2147483647) { $steps++ }
print "top $steps\n";
for my $n (3 .. 1) { print "never\n" }
# string ranges
for my $s ("aa" .. "ad") { print "$s " }
print "\n";
my $letters = "";
for my $s ("a" .. "9") { $letters .= $s }
print "a..9 ", length($letters), " ", substr($letters, 0, 3), substr($letters, -1), "\n";
for my $s ("x" .. "") { print "never\n" }
my $nothing;
my $runs = 0;
for my $s ("b" .. $nothing) { $runs++ }
print "undef end $runs\n";
for my $s ("01" .. "03") { print "$s " }
print "\n";
