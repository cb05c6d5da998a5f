# misplaced loop controls die with their messages, which eval catches
eval { last };
print $@;
eval { next };
print $@;
eval { redo };
print $@;
for my $i (1) { eval { last NOSUCH } }
print $@;
eval { my $x = 1; goto MISSING };
print $@;
# the label of the statement that runs a string eval is not a label of the
# code inside it, whatever loop that code runs
L: eval q{ for (1) { last L } print "in\n"; 1 };
print $@;
N: eval q{ for (1) { next N } 1 };
print $@;
# a real loop outside is still found
OUTER: for my $i (1, 2) { eval q{ for (1) { next OUTER } }; print "not reached\n" }
print "outer loop left by next\n";
