s/@{ ) ] /x/;
print "after\n";
