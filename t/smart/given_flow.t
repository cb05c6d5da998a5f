use feature 'switch';
# loop controls and break across nested frames
my @log;
for my $x (1 .. 4) {
  given ($x) {
    when (1) { push @log, "one" }
    when (2) { push @log, "two"; next }
    when (3) { last }
  }
  push @log, "end$x";
}
print "@log\n";
given (1) { for my $i (1 .. 3) { print "i$i\n"; break if $i == 2 } print "not reached\n" }
sub pick { given ($_[0]) { when ("a") { return "A" } default { return "other" } } }
print pick("a"), " ", pick("b"), "\n";
my @r = map { my $v = $_; my $o; given ($v) { when ([2, 4]) { $o = "even" } default { $o = "odd" } } $o } 1 .. 4;
print "@r\n";
# when with a boolean condition is not smart-matched
given (10) { when ($_ > 5) { print "big\n" } }
# when against an array or hash variable
my @list = (7, 8);
my %set = (k => 1);
given (8) { when (@list) { print "in list\n" } }
given ("k") { when (%set) { print "in set\n" } }
# continue then default
given (3) { when (3) { print "three "; continue } default { print "default\n" } }
# a die inside a nested given is caught and the frames are gone
eval { given (1) { given (2) { die "deep\n" } } };
print "caught $@";
given (1) { print "after eval ok\n" }
# break out of a foreach topicalizer's when: the implicit one goes on
for (qw(a b)) { when ("a") { print "saw a\n" } print "plain $_\n" }
