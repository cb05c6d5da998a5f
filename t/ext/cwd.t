# Cwd: getcwd in long directories, and abs_path over dots, links, link
# chains, missing components and over-long paths.
use Cwd qw(abs_path getcwd fastcwd cwd);
my $top = "/tmp/zarn_cwd_$$";
mkdir $top or die "$top: $!";
chdir $top or die;
my $d = getcwd();
mkdir $_ for qw(a a/b a/c a/x a/x/y);
symlink("c", "a/l"); symlink("x/y", "a/r"); symlink("/", "a/root"); symlink("self", "self");
open(my $f, ">", "f") or die; close $f;
symlink("f", "l1");
symlink("l" . ($_ - 1), "l$_") for 2 .. 22;
for ("a/./b/../c/", "a/l", "a/nosuch", "a/r/z", "l21", "a//b/.", "a/l/../x") { print substr(abs_path($_), length $d), " " }
print "\n";
for ("a/nosuch/x", "l22", "self", "x" x 5000) { my $r = abs_path($_); print defined $r ? "def " : "undef($!) " }
print "\n";
print abs_path("/.."), abs_path("/"), " ", abs_path("a/root/tmp") eq "/tmp" ? "abs link" : "bad", " ",
      abs_path() eq $d ? "cwd" : "not cwd", " ", abs_path("$d/a/c") eq "$d/a/c" ? "absolute" : "bad", "\n";
eval { Cwd::abs_path(1, 2) }; print $@;
eval { Cwd::fastcwd(1) }; print $@;
print getcwd() eq fastcwd() && cwd() eq $d ? "same\n" : "differ\n";
# a working directory far longer than 1024 bytes
my $deep = join "/", ("d" x 99) x 15;
my $p = "";
for my $part (split m{/}, $deep) { $p .= ($p eq "" ? "" : "/") . $part; mkdir $p }
chdir $deep or die "chdir: $!";
print length(getcwd()) - length($d), " ", length(abs_path(".")) - length($d), "\n";
chdir $top;
Cwd::chdir("a");
print substr($ENV{PWD}, length $d), "\n";
chdir "/";
system("rm", "-rf", $top);
