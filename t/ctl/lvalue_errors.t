# lvalue calls of subs that cannot give an lvalue
our @g = (1, 2);
sub lv_list :lvalue { @g }
(lv_list()) = (5, 6);
print "@g\n";
sub plain { 1 }
my $r = \&plain;
eval { $r->() = 5 };
print $@;
sub lv_undef :lvalue { undef }
eval { lv_undef() = 1 };
print $@;
