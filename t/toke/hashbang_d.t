#!zarn -d
print "under the debugger\n";
