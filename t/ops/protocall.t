sub m1(_) { print "m: $_[0]\n" }
$_ = 7;
m1();
m1(5);
sub r(\@) { print scalar(@{$_[0]}), "\n" }
@a = (1, 2, 3);
r(@a);
sub any(\[$@%]) { print ref($_[0]), "\n" }
my %h;
my $x;
any(%h);
any($x);
sub blk(&) { $_[0]->() }
blk { print "block\n" };
sub two($$) { print "$_[0]$_[1]\n" }
&two(1, 2, 3);
