print "a\N{U+4G}b\n";
print "\x{41";
print "\N{SNOWMAN}\n";
print "not reached\n";
