#!zarn -w
# jumping into a construct: a bare block is entered (deprecated), a foreach is refused
my $pass = 0;
goto INSIDE;
{
    print "not run\n";
    INSIDE: print "inside the block\n";
}
eval {
    goto INLOOP;
    for my $i (1 .. 2) {
        INLOOP: print "not run\n";
    }
};
print $@;
