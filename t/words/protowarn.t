sub f1 ($@$) { }
sub f2 (_$) { }
sub f3 ($ x) { }
sub f4 (\@$;_) { }
my @l = qw(a,b c#d);
my @m = qw(a #b);
