# A code block whose compile dies (a string not terminated in it) fails
# the pattern as a compile error does: the message and "Compilation failed
# in regexp" reach the enclosing eval, and the program goes on.
use re 'eval';
for my $block (q{(?{ "x })}, q{(?{ 1 + })}, q{(?{ $x = })}) {
    my $r = eval { "a" =~ /a$block/; 1 };
    my @lines = split /\n/, $@;
    s/ at \(re_eval.*| at \S+ line \d+\.$// for @lines;
    print defined $r ? "matched\n" : "failed: $lines[0] / $lines[-1]\n";
}
my $r = eval q{ "a" =~ /a(?{ "y })/; 1 };
print defined $r ? "compiled\n" : "eval string: " . ($@ =~ /Compilation failed in regexp/ ? "failed" : $@) . "\n";
print "still runs: ", ("ab" =~ /a(?{ 1 })b/ ? "yes" : "no"), "\n";
