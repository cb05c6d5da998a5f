# exit inside a BEGIN block ends compilation quietly with its status; the
# END blocks compiled so far still run.
END { print "end, status $?\n" }
BEGIN { print "begin\n"; exit 3 }
END { print "never compiled\n" }
print "never run\n";
