#!/nonexistent/interpreter
print "not reached\n";
