our $x;
sub lv :lvalue { $x }
lv() = 5;
print $x, "\n";
our @arr = (1);
sub la :lvalue { @arr }
(la()) = (4, 5);
print "@arr\n";
eval { la() = 5; };
print $@;
our %hh;
sub lh :lvalue { %hh }
(lh()) = (k => 'v');
print $hh{k}, "\n";
eval { lh() = 5; };
print $@;
my %store;
sub elem :lvalue { $store{$_[0]} }
elem('a') = 3;
elem('b')++;
print join(",", map { "$_=$store{$_}" } sort keys %store), "\n";
