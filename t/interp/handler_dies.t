BEGIN {
    $^H{q} = sub { die "boom\n" };
    $^H |= 0x28000;
}
print "text\n";
