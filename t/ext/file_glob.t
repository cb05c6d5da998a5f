# File::Glob: braces, sets, quoting, tilde, NOCHECK/NOMAGIC, sorting, MARK,
# errors, the glob operator and its per-call-site iteration.
use File::Glob qw(:bsd_glob);
my $top = "/tmp/zarn_glob_$$";
mkdir $top or die; chdir $top or die;
for (qw(a1 a2 b1 .h B ]), "*", "a\\b") { open(my $f, ">", $_) or die "$_: $!"; close $f }
mkdir "dir"; symlink("dir", "ldir"); mkdir "dir/sub"; open(my $f, ">", "dir/x.txt"); close $f;
print join(" ", bsd_glob("{b,a}*", GLOB_BRACE)), "|", join(" ", bsd_glob("[ab]*")), "|", join(" ", bsd_glob(".*")), "|",
      join(" ", bsd_glob("x{y", GLOB_BRACE|GLOB_NOMAGIC)), "|", join(" ", bsd_glob("zz*", GLOB_NOCHECK)), "|",
      join(" ", bsd_glob("\\*", GLOB_QUOTE|GLOB_NOCHECK)), "\n";
print join(" ", glob("{b,a}*")), "|", join(" ", <*1>), "|";
while (my $f = glob("*1")) { print "$f " }
print "|";
for my $i (1, 2) { my @once; while (my $g = glob("a*")) { push @once, $g } print scalar(@once), " " }
print "\n";
my @r = bsd_glob("a1/*", GLOB_ERR); print scalar(@r), " ", GLOB_ERROR(), " ";
@r = bsd_glob("a1/*", 0); print GLOB_ERROR(), " ";
@r = bsd_glob("{a1,b1}/*", GLOB_BRACE|GLOB_ERR); print GLOB_ERROR(), " ", File::Glob::constant("glob_err"), " ",
      scalar(File::Glob::constant("GLOB_LIMIT")), " ", GLOB_NOSPACE, " ", GLOB_ABEND, "\n";
print join(" ", bsd_glob("[aB]*", GLOB_ALPHASORT)), "|", join(" ", bsd_glob("[aB]*", 0)), "|",
      join(" ", bsd_glob("[b]", GLOB_NOCASE)), "|", join(" ", bsd_glob("?1")), "|", join(" ", bsd_glob("[!a]1")), "|",
      join(" ", bsd_glob("[A-Z]")), "|", join(" ", bsd_glob("[]a]*")), "|", join(" ", bsd_glob("[.]*")), "\n";
print join(" ", bsd_glob("{}", GLOB_BRACE|GLOB_NOCHECK)), "|", join(" ", bsd_glob("a{b,{c,d}}", GLOB_BRACE|GLOB_NOCHECK)), "|",
      join(" ", bsd_glob("[!", GLOB_NOCHECK)), "|", join(" ", bsd_glob("a**1", GLOB_NOCHECK)), "|",
      join(" ", bsd_glob("nofile", GLOB_NOMAGIC)), "|", scalar(() = bsd_glob("nofile*", GLOB_NOMAGIC)), "|",
      join(" ", bsd_glob("a\\\\b", GLOB_QUOTE)), "|", join(" ", bsd_glob("ab\\", GLOB_QUOTE|GLOB_NOCHECK)), "\n";
print join(" ", bsd_glob("*dir", GLOB_MARK)), "|", join(" ", bsd_glob("*/*.txt")), "|", join(" ", bsd_glob("dir/*", GLOB_MARK)), "\n";
{
    local $ENV{HOME} = "/home/u";
    print join(" ", bsd_glob("~/x", GLOB_TILDE|GLOB_NOCHECK), bsd_glob("~nosuchuser/x", GLOB_TILDE|GLOB_NOCHECK),
               bsd_glob("~root", GLOB_TILDE)), "\n";
}
my @long = bsd_glob("x" x 5000, GLOB_NOCHECK);
print length($long[0]), " ", scalar(() = bsd_glob("*", GLOB_LIMIT)), " ", GLOB_ERROR(), "\n";
print join(" ", File::Glob::glob("b*")), "|", join(" ", File::Glob::csh_glob("a1 'b1' \"a2\"")), "\n";
eval { &File::Glob::doglob() }; print $@;
chdir "/"; system("rm", "-rf", $top);
