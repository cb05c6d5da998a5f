# exit is not an error: an enclosing eval does not catch it
eval { print "in eval\n"; exit 7 };
print "not reached\n";
