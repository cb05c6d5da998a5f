sub f($$) { 1 }
f(1);
BEGIN { print "not run\n" }
print "not run\n";
