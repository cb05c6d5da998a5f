#!zarn -n
print "[$_]";
