# values localised inside loops, subs and evals come back however the
# block is left
our $g = 0;
for my $i (1 .. 3) { local $g = $i; print $g; next }
print " after next: $g\n";
for my $i (1 .. 3) { local $g = $i; last }
print "after last: $g\n";
sub dies { local $g = 5; die "x\n" }
eval { dies() };
print "after die: $g\n";
our $h = "top";
sub s1 { local $h = "s1"; s2() }
sub s2 { $h }
print s1(), " $h\n";
OUTER: for my $i (1 .. 2) {
    local $g = 10 + $i;
    for my $j (1 .. 2) { local $g = 100; next OUTER }
}
print "after next LABEL: $g\n";
my $count = 0;
for my $i (1 .. 2) {
    local $g = $g + 1;
    $count++;
    redo if $count == 1;
    print "redo sees $g ";
}
print "\n";
sub ret { local $g = "in"; return "r:$g" }
print ret(), " $g\n";
