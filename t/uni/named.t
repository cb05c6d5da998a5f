# %+ and %- through the named-capture tie, and the re:: functions.
print "before: ", (defined $+{x} ? "def" : "undef"), " ", scalar(keys %+), "\n";
# local on an element of the read-only view is accepted and changes nothing
{ local $+{x}; print "local, no match: ", (defined $+{x} ? "def" : "undef"), "\n" }
if ("2026-12-21" =~ /(?<y>\d+)-(?<m>\d+)-(?<d>\d+)/) {
    print "y=$+{y} m=$+{m} d=$+{d}\n";
    print "keys: ", join(",", sort keys %+), "\n";
    print "exists: ", (exists $+{m} ? 1 : 0), (exists $+{q} ? 1 : 0), "\n";
    print "minus: ", join("|", map { "$_=@{$-{$_}}" } sort keys %-), "\n";
    while (my ($k, $v) = each %+) { print "each $k\n" if $k eq 'y' }
    print "scalar: ", scalar(%+), "\n";
    print "regname: ", re::regname("d"), " names: ", join(",", sort(re::regnames())), " count: ", re::regnames_count(), "\n";
}
{
    local $+{y};
    local $+{nosuch};
    print "local: $+{y} ", (exists $+{nosuch} ? 1 : 0), "\n";
}
print "after local: $+{y} ", join(",", sort keys %+), "\n";
eval { local $+{y} = 5 }; print "local store: $@";
print "still: $+{y}\n";
eval { $+{y} = 1 }; print "store: $@";
eval { delete $+{y} }; print "delete: $@";
my $qr = qr/a b/ix;
my ($p, $m) = re::regexp_pattern($qr);
print "pattern: $p mods: $m scalar: ", scalar(re::regexp_pattern($qr)), "\n";
print "plain: ", (re::regexp_pattern("x") ? 1 : 0), " list: ", scalar(my @l = re::regexp_pattern("x")), "\n";
print "is_regexp: ", (re::is_regexp($qr) ? 1 : 0), (re::is_regexp("a") ? 1 : 0), "\n";
eval { &re::regnames_count(1) }; print $@;
