#!zarn -w
# return from sort blocks and subs; a loop outside a sort is out of reach
my @s = sort { return $a <=> $b } (3, 1, 2);
print "@s\n";
sub by_desc { return $b <=> $a }
@s = sort by_desc (3, 1, 2);
print "@s\n";
for my $i (1 .. 2) {
    eval { my @t = sort { last; $a <=> $b } (2, 1) };
    print "pass $i: $@";
}
eval { my @t = sort { goto OUT } (2, 1) };
print $@;
OUT: print "after goto\n";
eval { my @t = sort { die "in sort\n" } (2, 1) };
print "caught: $@";
my $n = 0;
sub tail { $n++; return if $n > 3; goto &tail }
tail();
print "tail calls $n\n";
