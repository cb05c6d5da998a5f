# evals inside code run from native callers (BEGIN and END blocks) bring
# their own catcher
BEGIN { eval { die "x\n" }; print "begin: $@"; }
BEGIN { for my $i (1 .. 2) { eval { die "x$i\n" }; print "loop: $@" } }
BEGIN { eval { eval { die "in\n" }; print "inner $@"; die "out\n" }; print "outer $@" }
END { eval { die "e\n" }; print "end: $@" }
print "main\n";
