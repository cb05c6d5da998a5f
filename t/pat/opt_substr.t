# Patterns with required literal text over long subjects: the text fixed
# at an offset, floating after a variable part, at line starts, and
# through split, m//g and s///g
my $long = ("abcdefghij" x 50000);
my $s = $long . "NEEDLE-42" . $long . "NEEDLE-7" . ("q" x 1000);

my @r;
push @r, $s =~ /NEEDLE-(\d+)/ ? "$1 at $-[0]" : "none";
push @r, $s =~ /(\d+)-ELDEEN/ ? "found" : "none";
push @r, $s =~ /j(N)EEDLE/ ? "j at $-[0]" : "none";
push @r, $s =~ /[A-Z]+-7/ ? "float at $-[0]" : "none";
push @r, $s =~ /x.{0,3}NEEDLE/ ? "near" : "none";
push @r, $s =~ /i.{0,3}NEEDLE/ ? "near at $-[0]" : "none";
push @r, scalar(() = $s =~ /NEEDLE-\d/g);
push @r, $s =~ /^abc/ ? "start" : "none";
push @r, $s =~ /^NEEDLE/ ? "start" : "none";
push @r, $s =~ /q{1000}\z/ ? "end" : "none";
print join(" ", @r), "\n";

# line starts under /m: the text must start a line
my $lines = join "\n", map { ($_ % 1000 ? "row$_ data" : "key$_ = $_") } 1 .. 20000;
my @k = $lines =~ /^key(\d+) =/mg;
print scalar(@k), " $k[0] $k[-1]\n";
my @mid = $lines =~ /^.*?(key1\d000)/mg;
print "@mid\n";
print $lines =~ /^data/m ? "bad\n" : "no line starts with data\n";

# split on a literal and on a pattern with a literal part
my @f = split /<sep>/, join("<sep>", 1 .. 5000);
print scalar(@f), " $f[0] $f[-1]\n";
my @g = split /\s*;x;\s*/, join(" ;x; ", map { "f$_" } 1 .. 3000);
print scalar(@g), " $g[1] $g[-1]\n";

# s///g replaces every occurrence, also those at the very end
(my $t = "ab" x 10 . "cd") =~ s/bab/<>/g;
print "$t\n";
my $big = ("x" x 100000) . "yz" . ("x" x 100000) . "yz";
my $n = ($big =~ s/x*yz/!/g);
print "$n ", length($big), "\n";

# the start class: only positions whose character can begin a match
my $digits = ("a" x 200000) . "7b";
print $digits =~ /(\d)b/ ? "$1 at $-[0]\n" : "none\n";
print "" =~ /a*/ ? "empty ok\n" : "bad\n";
print "xxxy" =~ /a*y/ ? "at $-[0]\n" : "bad\n";
