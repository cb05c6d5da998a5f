print q(a(b)c), "|", q<x\>y>, "|", q# c d #, "|", q[a\]b], "|", q{x\{y}, "\n";
print 'a\'b', "|", 'a\\b', "|", 'a\nb', "\n";
print qq|a\|b|, "|", qq{n{e}st}, "\n";
print q\abc\, "\n";
print 'one
two', "\n";
print qw/a
b/;
print "\n";
print "bin: \001\377.\n";
