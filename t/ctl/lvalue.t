# an lvalue sub's result is the variable itself
our $x = 1;
sub lv :lvalue { $x }
lv() = 5;
print "$x\n";
lv()++;
print "$x\n";
lv() .= "!";
print "$x\n";
my $copy = lv();
$copy = "changed";
print "$x\n";
