#!zarn -w
# INIT and CHECK blocks compiled after the main start can no longer run.
eval 'INIT { print "init ran\n" } 1' or print "eval failed\n";
eval 'CHECK { print "check ran\n" } 1' or print "eval failed\n";
eval 'END { print "late end ran\n" } 1';
print "main\n";
{
    no warnings 'void';
    eval 'INIT { 1 } 1';
}
