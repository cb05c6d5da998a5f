# END blocks run last-defined first; an exit inside one sets the status and
# the rest still run; a dying one is reported and the rest still run.
END { print "end a, status $?\n" }
END { print "end b\n"; exit 7 }
END { print "end c\n"; die "end c died\n" }
END { print "end d\n" }
print "main\n";
exit 2;
