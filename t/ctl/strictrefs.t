# a string names a sub unless strict references are on
sub hello { "hello" }
my $n = "hello";
print &$n(), "\n";
use strict "refs";
eval { &$n() };
print $@;
my $long = "a_name_that_is_much_longer_than_thirty_two_bytes";
eval { &$long() };
print $@;
