# Copies of strings near the small-buffer sizes: the bytes (NULs too) and
# the buffer size a dump shows are those of the general copy.
use Dizer::Izoz;
my @src = map { join "", map { chr(($_ * 7) % 256) } 1 .. $_ } 0 .. 70;
my @copies = map { my $c = $_; $c } @src;     # a copy of each
my @arr = @src;                                # element copies
my %h; $h{$_} = 1 for @src;
my @keys = sort { length $a <=> length $b } keys %h;
my $bad = 0;
for my $i (0 .. $#src) {
    $bad++ if $copies[$i] ne $src[$i] || $arr[$i] ne $src[$i] || $keys[$i] ne $src[$i];
    $bad++ if length $arr[$i] != $i;
}
print "mismatches: $bad\n";
open my $save, '>&', \*STDERR or die;
close STDERR;
my $dump = '';
open STDERR, '>', \$dump or die;
Dump($arr[$_]) for 0, 1, 3, 4, 31, 32, 59, 60, 62, 63, 64, 70;
close STDERR;
open STDERR, '>&', $save or die;
print join(" ", $dump =~ /LEN = (\d+)/g), "\n";
