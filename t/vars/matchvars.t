# Match variables read the last successful match of the enclosing scope.
"hello world" =~ /(w)(o)(r)?(x)?/;
print "amp: $& pre: [$`] post: [$']\n";
print "groups: $1 $2 $3 ", (defined $4 ? "def" : "undef"), " last: $+ closed: $^N\n";
print "starts: @-\n";
print "ends: ", join(",", map { defined $_ ? $_ : "u" } @+), "\n";
print "counts: ", scalar(@-), " ", scalar(@+), "\n";
{ "inner" =~ /(nn)/; print "inner: $1\n"; }
print "outer again: $1\n";
"xyz" =~ /nomatch(.)/;
print "failed match keeps: $1\n";
print "big group: ", (defined $12 ? "def" : "undef"), "\n";
"ab" =~ /(?<first>a)(?<second>b)/;
print "named: $+{first}$+{second} ", join(",", sort keys %+), "\n";
for my $code (q{$1 = 1}, q{$& = 1}, q{$+ = 1}) { eval $code; print "$code: $@"; }
