# the "." line never comes
print "not run\n";
format STDOUT =
@<<
"x"
