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
