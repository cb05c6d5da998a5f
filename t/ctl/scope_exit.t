# What a sub's exit does to its lexicals: values cleared, objects destroyed
# at the exit (last declared first), referents others hold kept, weak
# references dropped without freeing, and a DESTROY that re-enters the
# very sub being left.
use Scalar::Util qw(weaken);
package Noisy;
sub new { bless { n => $_[1] }, $_[0] }
sub DESTROY { print "destroy $_[0]{n}\n" }
package main;

sub plain {
    my $o1 = Noisy->new(1);
    my $o2 = Noisy->new(2);
    my ($n, $s, $f) = (5, "str", 1.5);
    print "body\n";
    return $n + 1;
}
print "got ", plain(), "\n";

sub weak {
    my $strong = Noisy->new("strong");
    my $weak = $strong;
    weaken($weak);
    print "weak: ", (defined $weak ? $weak->{n} : "gone"), "\n";
}
weak();
print "after weak\n";

my $keep;
sub kept { my $r = Noisy->new("kept"); $keep = $r; return }
kept();
print "still $keep->{n}\n";
undef $keep;

sub fresh { my $x; my @a; my %h; my $was = defined($x) . "/" . @a . "/" . keys(%h);
            $x = 1; @a = (1); $h{k} = 1; return $was }
print "fresh ", fresh(), " ", fresh(), "\n";

package Reent;
sub new { bless {}, shift }
sub DESTROY { print "in DESTROY: ", main::re(0), "\n" }
package main;
sub re {
    my $o = $_[0] ? Reent->new : undef;
    my $x = "level $_[0]";
    print "$x\n";
    return $x;
}
print "re returned ", re(1), "\n";

# a reference to a lexical that outlives the call keeps its value
sub escape { my $v = "kept value"; return \$v }
my $ref = escape();
my $ref2 = escape();
print "$$ref / $$ref2 / ", ($ref == $ref2 ? "same" : "distinct"), "\n";

for my $i (1 .. 2) { my $o = Noisy->new("loop$i"); print "iter $i\n" }
print "end\n";
