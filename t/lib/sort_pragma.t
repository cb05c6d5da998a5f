# the sort pragma: its hints reach the sort op and sort::current
use strict;
print sort::current(), "\n";
{
    use sort 'stable';
    print sort::current(), "\n";
    my @x = sort { $a->[0] <=> $b->[0] } ([1, "a"], [0, "b"], [1, "c"], [0, "d"]);
    print join(",", map { $_->[1] } @x), "\n";
}
{
    use sort '_quicksort';
    print sort::current(), "\n";
    my @y = sort { $a <=> $b } (5, 3, 9, 1, 7);
    print "@y\n";
}
eval "use sort 'bogus'; 1" or print $@ =~ /^sort: unknown subpragma 'bogus'/ ? "unknown\n" : $@;
