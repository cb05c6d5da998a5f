# A match that dies part way (here in a code block) while the last
# successful match was its own pattern: the captures that match left are
# set aside for the run, and must not be lost with the die.
require "./growth.pl";
my $sanitized = sanitized();

my $run = sub {
    for (1 .. 2000) {
        my $k = 0;
        eval { /(a)(?{ die "stop\n" if ++$k == 2 })/ for "aa", "aa" };
    }
};
$run->() for 1 .. 2;
my $before = pages();
$run->() for 1 .. 10;
my $grown = $sanitized ? 0 : pages() - $before;
print "died with: $@";
print "set-aside captures: ", ($grown < 16 ? "freed" : "lost, grew by $grown pages"), "\n";

# the pattern matches and captures again after the die; a failing match
# keeps the captures of the last success, also when the failure ran a
# code block
my $k = 0;
eval { /(a)(?{ die "again\n" if ++$k == 2 })/ for "xa", "ya" };
print "after the die: ", ("za" =~ /(a)(?{ 1 })/ ? "matched $1" : "no match"), "\n";
for my $s ("xay", "zzz") {
    "b" =~ /(b)/;
    print "$s: ", ($s =~ /(a)/ ? "matched $1" : "no match, \$1 still $1"), "\n";
}
"qa" =~ /(q)/;
for (1, 2) {
    print "failing code block: ", ("zz" =~ /(q)(?{ 1 })/ ? "matched" : "no match, \$1 $1"), "\n";
}
