print "a\qb\8\_\n";
$_ = "x"; s/x/\1\12/;
print "ok\n" if "a" =~ /(a$\d|$)/;
