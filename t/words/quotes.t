print 'hello', q{ world}, qw( x y z);
print 'a', qw(b c), 'd';
