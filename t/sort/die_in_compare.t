# A sort whose comparison dies gives its work areas back: many abandoned
# sorts of a large list leave the process size (mapped pages too) where one left it
sub size { open my $f, '<', '/proc/self/statm' or return 0; my @f = split " ", <$f>; $f[0] * 4 }
my @list = map { $_ * 7919 % 100003 } 1 .. 100_000;
my $n = 0;
my $sorter = sub { eval { my @s = sort { die "stop\n" if ++$n % 50_000 == 0; $a <=> $b } @list; 1 } };
my $quick = sub { eval { use sort '_quicksort'; my @s = sort { die "stop\n" if ++$n % 50_000 == 0; $a <=> $b } @list; 1 } };
for my $run ([merge => $sorter], [quick => $quick]) {
    my ($name, $code) = @$run;
    $code->() for 1 .. 3;         # the first runs size the heap
    my $before = size();
    $code->() for 1 .. 40;        # 40 x 800 kB if the areas leaked
    my $grown = size() - $before;
    print "$name: ", ($grown < 8000 ? "no growth" : "grew by $grown kB"), ", died with: $@";
}
# a sort that completes still sorts
my @s = sort { $a <=> $b } @list[0 .. 9];
print "@s\n";
