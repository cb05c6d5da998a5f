# zero divisors die; the message names the line; the target is left alone
my $z = "0";
my $t = 7;
eval { $t = 1 / 0 };       print $@;
eval { $t = 1 / 0.0 };     print $@;
eval { $t = 1 / -0.0 };    print $@;
eval { $t = 5 / $z };      print $@;
eval { $t /= 0 };          print $@;
eval { $t = 1 % 0 };       print $@;
eval { $t = 5 % 0.5 };     print $@;
eval { $t = 1e20 % $z };   print $@;
eval { $t %= $z };         print $@;
print "t still $t\n";
my $nan = 9**9**9 - 9**9**9;
my $q = eval { 1 / $nan };
print defined $q ? "nan divides\n" : $@;
