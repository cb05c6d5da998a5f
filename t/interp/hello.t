print "hello\n";
print "tab\there\n", 'single\n', "\n";
print "a", "", "b\n";
