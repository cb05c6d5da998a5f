use strict;
no strict 'refs';
use 5.006;
require 5.006;
use vars qw($v);
our $x : unique = 1;
my $y = 2;
sub lv : lvalue { $x }
lv() = 5;
print "$x $y\n";
print "done\n";
