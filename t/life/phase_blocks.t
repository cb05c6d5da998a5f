# Phase blocks run in their phases' orders: BEGIN as parsed, UNITCHECK
# and CHECK last-defined first, INIT as defined, END last-defined first.
print "main\n";
BEGIN { print "begin 1\n" }
END { print "end 1\n" }
INIT { print "init 1\n" }
CHECK { print "check 1\n" }
UNITCHECK { print "unitcheck 1\n" }
BEGIN { print "begin 2\n" }
END { print "end 2\n" }
INIT { print "init 2\n" }
CHECK { print "check 2\n" }
UNITCHECK { print "unitcheck 2\n" }
# a string eval is a unit of its own: its UNITCHECK runs at once
eval 'UNITCHECK { print "eval unitcheck\n" } print "eval body\n"';
# END blocks see the final status and can change it
END { print "status $?\n"; $? = 3 }
exit 5;
