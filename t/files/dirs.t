#!zarn -w
use strict;
# counts of the list operators, the directory handle operators and the
# rename/link/mkdir family; names with spaces and newlines pass unchanged
local $SIG{__WARN__} = sub { print "warn: $_[0]" };
my $d = "/tmp/zarn-dirs-$$";
print "mkdir slashes: ", mkdir("$d///"), " ", (-d $d ? 1 : 0), "\n";
print "mkdir again: ", mkdir($d), " ", ($!{EEXIST} ? "EEXIST" : "$!"), "\n";
for my $n ("a", "b c", "new\nline") {
    open(my $fh, ">", "$d/$n") or die "$n: $!"; close $fh;
}
print "chmod: ", chmod(0600, "$d/a", "$d/b c", "$d/missing"), " ", sprintf("%o", (stat "$d/b c")[2] & 0777), "\n";
print "chmod none: ", chmod(0600), "\n";
print "chown short: ", chown(0, 0), "\n";
print "utime: ", utime(1000000000, 1000000000, "$d/a", "$d/nosuch"), " ", (stat "$d/a")[9], "\n";
print "utime 0 undef: ", utime(0, undef, "$d/a"), " ", (stat "$d/a")[9], "\n";
print "utime undef undef: ", utime(undef, undef, "$d/a"), " ", ((stat "$d/a")[9] >= $^T - 5 ? "now" : "old"), "\n";
print "rename: ", rename("$d/a", "$d/z"), " ", rename("$d/nosuch", "$d/y"), "\n";
print "link: ", link("$d/z", "$d/z2"), " nlink ", (stat "$d/z")[3], "\n";
print "symlink: ", symlink("z", "$d/sl"), " readlink: ", readlink("$d/sl"), " ", (defined(readlink("$d/z")) ? "def" : "undef"), "\n";

opendir(my $dh, $d) or die "opendir: $!";
my @names = sort grep { !/^\.\.?$/ } readdir $dh;
print "readdir: ", join("|", map { (my $x = $_) =~ s/\n/\\n/; $x } @names), "\n";
my @rest = readdir $dh;
print "at end: list ", scalar(@rest), " scalar ", (defined(scalar readdir $dh) ? "def" : "undef"), "\n";
rewinddir $dh;
my $pos = telldir $dh;
my $first = readdir $dh;
seekdir $dh, $pos;
print "seekdir: ", (readdir($dh) eq $first ? "same" : "diff"), "\n";
print "-d DH: ", (-d $dh ? 1 : 0), "\n";
print "closedir: ", (closedir($dh) ? 1 : 0), "\n";
print "closed readdir: ", (defined(readdir $dh) ? "def" : "undef"), "\n";
print "opendir missing: ", (defined(opendir(my $dh2, "$d/nosuch")) ? "def" : "undef"), "\n";

# the super-user may not unlink a directory
mkdir "$d/sub";
print "unlink dir: ", unlink("$d/sub"), " ", (-d "$d/sub" ? "kept" : "gone"), "\n";
print "rmdir: ", rmdir("$d/sub/"), " ", rmdir("$d/sub"), "\n";

print "chdir: ", chdir($d), " ", (-e "z" ? "in" : "out"), "\n";
{
    local $ENV{HOME} = "/";
    print "chdir home: ", chdir(), " ", (-d "tmp" ? "root" : "elsewhere"), "\n";
    print "chdir empty: ", chdir(""), "\n";
}
{
    local %ENV = ();
    print "chdir no home: ", chdir(), "\n";
}
chdir "/tmp";

print "unlink: ", unlink("$d/z", "$d/z2", "$d/sl", "$d/b c", "$d/new\nline", "$d/nosuch"), "\n";
print "kill 0 self: ", kill(0, $$), " ", kill("ZERO", $$), "\n";
eval { kill "NOSUCH", $$ }; print "bad name: $@";
eval { kill 0, "abc" }; print "bad pid: $@";
print "final rmdir: ", rmdir($d), "\n";
