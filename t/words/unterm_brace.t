print q{abc;
print 1;
