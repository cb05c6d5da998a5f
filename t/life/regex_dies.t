# Dies out of a running match: code blocks, nested matches, sub-pattern
# calls and recursion give back what the match held, and the match state
# is as it was for the code around them.
my $n = 0;
for my $i (1 .. 50) {
    eval { ("abc" x 3) =~ /(a)(b)(?{ die "inner $i\n" if $i % 2 })c/ or die "no match\n"; $n++ };
}
print "survived: $n\n";

# an eval inside a block catches its own die; the match goes on
"xyz" =~ /(x)(?{ eval { die "caught\n" }; print "in block: $@" })(y)z/;
print "after: $1 $2\n";

# a dying match inside the block of an outer match: the outer one goes on
my @seen;
"xyz" =~ /(x)(?{ eval { "q" =~ m{(q)(?{ die "deep\n" })} }; push @seen, $@, $1 })(y)z/;
chomp(my $e = $seen[0]);
print "outer: $1 $2, inner error: $e, \$1 inside: $seen[1]\n";

# a block with a local that dies: the local is undone
our $g = "before";
my $r = eval { "aaa" =~ /a(?{ local $g = "inside"; die "gone\n" })/; 1 };
print "eval: ", defined $r ? $r : "undef", " err: $@";
print "g: $g\n";

# the next match starts afresh
if ("key=value" =~ /(\w+)=(?{ 1 })(\w+)/) { print "next: $1 $2 @- @+\n" }

# a die on the 500th turn of a loop that runs code each turn
my $turns = 0;
eval { ("a" x 1000) =~ /^(?:a(?{ die "at 500\n" if ++$turns == 500 }))*$/ };
print "turns: $turns, err: $@";

# recursion and called patterns that die part way
eval { "aaa" =~ /^(a(?1)?)(?{ die "in recursion\n" })/ }; print $@;
eval { "a" =~ /(?R)/ }; print $@ =~ /^Infinite recursion in regex/ ? "infinite\n" : $@;
eval { "ab" =~ /a(??{ die "in postponed\n" })/ }; print $@;
my $q = qr/(b)(?{ die "in called qr\n" })/;
eval { "ab" =~ /a(??{ $q })/ }; print $@;
eval { "ab" =~ /a(??{ "(?R)" })/ }; print $@ =~ /^Infinite recursion in regex/ ? "infinite\n" : $@;
print "called qr still works: ", ("ab" =~ /a(??{ qr{b} })/ ? "yes" : "no"), "\n";
