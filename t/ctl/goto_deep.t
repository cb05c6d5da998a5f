# a label behind more than 64 constructs is out of reach of goto
goto SHALLOW;
{ { print "not run\n"; SHALLOW: print "two deep\n"; } }
eval { goto DEEP; };
print $@;
{ { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { { DEEP: print "reached\n"; } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } } 
