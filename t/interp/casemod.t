my $x = "mIxEd"; my $q = "a.b*c";
print "\U$x\E \L$x\E \u$x \l$x\n";
print "\u\L$x\E \L\u$x\E \Uab\LCD\E ef\n";
print "\Q$q\E $q \Q[x]\n";
print "\Uup\Qa.b\Ec.d\E e\n";
print "$x\U=b\E $x\n";
print "\U\E|\L\E|\Q\E|\n";
