# File::Glob: segments with many stars, and brace expansion past its bounds
# (it stops with GLOB_NOSPACE, keeping what it found).
use File::Glob qw(:bsd_glob);
my $top = "/tmp/zarn_glob_bounds_$$";
mkdir $top or die; chdir $top or die;
for (qw(abcabc aXbXc ab abcc cab), "n" x 60) { open(my $f, ">", $_) or die "$_: $!"; close $f }
for my $p ("*a*b*c", "a*b*c*", "*b*b*", "*c", "a*c*c", "*a*", "?*b*?", "[ac]*[bc]",
           "*n" x 12 . "*x", "n*" x 12) {
    print "$p: ", join(" ", map { length > 8 ? "n x " . length : $_ } bsd_glob($p)), "\n";
}
my @r = bsd_glob("{a,b}" x 15, GLOB_BRACE|GLOB_NOCHECK);
print scalar(@r), " ", GLOB_ERROR(), " $r[0] $r[-1]\n";
@r = bsd_glob("{a,b}" x 16, GLOB_BRACE|GLOB_NOCHECK);
print @r >= 32768 && @r < 65536 ? "part" : scalar(@r), " ", GLOB_ERROR(), " $r[0]\n";
@r = bsd_glob("{x}" x 200, GLOB_BRACE|GLOB_NOCHECK);
print scalar(@r), " ", length($r[0]), " ", GLOB_ERROR(), "\n";
@r = bsd_glob("{,}" x 300 . "ab", GLOB_BRACE|GLOB_NOCHECK);
print scalar(@r), " ", GLOB_ERROR(), "\n";
chdir "/"; system("rm", "-rf", $top);
