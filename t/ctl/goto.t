# goto LABEL: backwards, forwards, out of a block and a sub
my $n = 0;
AGAIN: $n++;
goto AGAIN if $n < 3;
print "looped $n\n";
goto SKIP;
print "skipped\n";
SKIP: print "forward\n";
{
    { goto OUT; }
    print "not here\n";
}
OUT: print "out of blocks\n";
sub jump { goto LEAVE_SUB }
jump();
print "not after the call\n";
LEAVE_SUB: print "out of a sub\n";
my $label = "DYN";
goto $label;
print "not here\n";
DYN: print "computed label\n";
for my $i (1 .. 2) {
    goto NEXT_ROUND if $i == 1;
    print "round $i\n";
    NEXT_ROUND: print "label in loop $i\n";
}
