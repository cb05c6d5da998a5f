# "format NAME =" as the last text of a file, with no new line
print "not run\n";
format STDOUT =