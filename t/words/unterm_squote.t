print 'abc;
