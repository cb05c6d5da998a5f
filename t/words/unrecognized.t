print 1;
