# every field caller reports for a sub frame, an ampersand call and an eval
sub show { print join("|", caller(0)), "\n" }
show(1);
my $s = show();
&show;
eval { print join("|", caller(0)), "\n" };
sub two { print join("|", caller(1)), "\n" }
sub one { two() }
one();
