# -c compiles: BEGIN, UNITCHECK and CHECK run; INIT, the program and END
# blocks do not.
BEGIN { print "begin\n" }
UNITCHECK { print "unitcheck\n" }
CHECK { print "check\n" }
INIT { print "init\n" }
END { print "end\n" }
print "main\n";
