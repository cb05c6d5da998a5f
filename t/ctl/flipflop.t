# scalar ranges are flip-flops with their own state
for my $n (1 .. 8) {
    my $r = ($n == 2) .. ($n == 4);
    print "[$r]";
}
print "\n";
for my $n (1 .. 4) {
    my $r = ($n == 2) .. ($n == 2);
    print "[$r]";
}
print "\n";
for my $n (1 .. 4) {
    my $r = ($n == 2) ... ($n == 2);
    print "[$r]";
}
print "\n";
