package Even;
use overload '~~' => sub { my ($self, $other, $swap) = @_; $other % 2 == 0 ? "even:$other" : "" },
             '""' => sub { "Even" };
sub new { bless {}, shift }
package NoSmart;
use overload '""' => sub { "plain" }, fallback => 1;
package Counter;
sub TIESCALAR { my $n = 0; bless \$n }
sub FETCH { ${$_[0]}++; 3 }
package main;
my $e = Even->new;
print "right: ", (4 ~~ $e), "|", (3 ~~ $e), "|\n";
print "left: ", ($e ~~ 6), "|\n";
my $ns = bless [], 'NoSmart';
print "left without ~~ falls to eq: ", ($ns ~~ "plain" ? "yes" : "no"), "\n";
print "right without ~~: ", (eval { "plain" ~~ $ns; 1 } ? "no error\n" : $@);
tie my $t, 'Counter';
my $r = $t ~~ [1, 2, 3];
print "tied once: ", ($r ? "yes" : "no"), " fetches ", ${tied $t}, "\n";
# a match against a pattern does not leave captures behind pointing at freed ops
for (1 .. 2) { my $m = "abc" ~~ qr/(b)/; print "m=$m\n" }
