# Tied arrays: every operation goes through the class's methods.
package Log;
sub TIEARRAY { my $c = shift; print "TIEARRAY @_\n"; bless { a => [@_] }, $c }
sub FETCH { my ($s, $i) = @_; print "FETCH $i\n"; $s->{a}[$i] }
sub STORE { my ($s, $i, $v) = @_; print "STORE $i $v\n"; $s->{a}[$i] = $v }
sub FETCHSIZE { my $s = shift; print "FETCHSIZE\n"; scalar @{$s->{a}} }
sub STORESIZE { my ($s, $n) = @_; print "STORESIZE $n\n"; $#{$s->{a}} = $n - 1 }
sub EXTEND { my ($s, $n) = @_; print "EXTEND $n\n" }
sub EXISTS { my ($s, $i) = @_; print "EXISTS $i\n"; exists $s->{a}[$i] }
sub DELETE { my ($s, $i) = @_; print "DELETE $i\n"; delete $s->{a}[$i] }
sub CLEAR { my $s = shift; print "CLEAR\n"; @{$s->{a}} = () }
sub PUSH { my $s = shift; print "PUSH @_\n"; push @{$s->{a}}, @_ }
sub POP { my $s = shift; print "POP\n"; pop @{$s->{a}} }
sub SHIFT { my $s = shift; print "SHIFT\n"; shift @{$s->{a}} }
sub UNSHIFT { my $s = shift; print "UNSHIFT @_\n"; unshift @{$s->{a}}, @_ }
sub SPLICE { my $s = shift; my $off = shift; my $len = shift; print "SPLICE $off $len @_\n"; splice @{$s->{a}}, $off, $len, @_ }
sub UNTIE { print "UNTIE\n" }
sub DESTROY { print "DESTROY\n" }
package main;
our @a;
tie @a, 'Log', 'x', 'y';
print "-- element\n";   print "got $a[1]\n";
print "-- negative\n";  print "got $a[-1]\n";
print "-- store\n";     $a[2] = 'z';
print "-- size\n";      print "n=", scalar(@a), " last=$#a\n";
print "-- push\n";      push @a, 'p', 'q';
print "-- pop\n";       print "popped ", pop(@a), "\n";
print "-- shift\n";     print "shifted ", shift(@a), "\n";
print "-- unshift\n";   unshift @a, 'u';
print "-- splice\n";    my @r = splice(@a, 1, 2, 'S'); print "removed @r\n";
print "-- exists\n";    print exists $a[0] ? "yes\n" : "no\n";
print "-- delete\n";    delete $a[0];
print "-- resize\n";    $#a = 0;
print "-- assign\n";    @a = (1, 2);
print "-- list\n";      my @copy = @a; print "list: @copy\n";
print "-- local\n";     { local $a[1] = 9; print "in: $a[1]\n"; } print "out: $a[1]\n";
print "-- sub arg\n";   sub set7 { $_[0] = 7 } set7($a[5]);
print "-- tied\n";      print ref(tied @a), "\n";
print "-- untie\n";     untie @a;
print "plain: ", scalar(@a), "\n";
