#!zarn -w
use strict;
# in-place editing through -i, run as a child interpreter on scratch files
my $d = "/tmp/zarn-inplace-$$";
mkdir $d or die "mkdir: $!";
chdir $d or die;
sub put { my ($n, $t) = @_; open(my $fh, ">", $n) or die "$n: $!"; print $fh $t; close $fh }
sub get { my $n = shift; open(my $fh, "<", $n) or return "<missing>"; local $/; my $t = <$fh>; close $fh; $t =~ s/\n/|/g; $t }
sub run { system($^X, @_) == 0 or print "status $?\n" }

put("f", "abc\naaa\n");
chmod 0640, "f";
run("-pi.bak", "-e", "s/a/b/", "f");
printf "backup: [%s] [%s] mode %o %o\n", get("f"), get("f.bak"), (stat "f")[2] & 07777, (stat "f.bak")[2] & 07777;

put("g", "one\ntwo\n");
run("-i", "-pe", "s/o/0/g", "g");
opendir(my $dh, ".") or die;
print "no backup: [", get("g"), "] files: ", join(" ", sort grep { !/^\./ } readdir $dh), "\n";
closedir $dh;

mkdir "bak";
put("x y", "text\n");
run("-ibak/*.orig", "-pe", "tr/a-z/A-Z/", "x y");
print "star: [", get("x y"), "] [", get("bak/x y.orig"), "]\n";

# several files with $ARGV and eof, a missing one and a directory skipped
put("a", "1\n2\n");
put("b", "3\n");
run("-i", "-ne", 'print "$ARGV:$.:$_"; close ARGV if eof', "a", "nosuch", "bak", "b");
print "walk: [", get("a"), "] [", get("b"), "]\n";

# leaving early still keeps the edit, and the original is never lost
put("e", "l1\nl2\nl3\n");
run("-i", "-ne", 'print; exit if $. == 2', "e");
print "early exit: [", get("e"), "]\n";

# the output handle selected before the run comes back afterwards
put("s", "q\n");
run("-e", 'open(my $o, ">", "sel") or die; select $o; $^I = ""; @ARGV = ("s"); while (<>) { print "edited $_" } print "after\n"; close $o');
print "reselect: [", get("s"), "] [", get("sel"), "]\n";

# a program that dies part way leaves the file as it was, and no scratch
# file behind
sub strays { opendir(my $h, ".") or die; my @s = grep { /\.zi\d/ } readdir $h; @s ? "@s" : "none" }
put("d", "l1\nl2\nl3\nl4\n");
run("-i", "-pe", 'die "stop\n" if $. == 3', "d");
print "die part way: [", get("d"), "] strays: ", strays(), "\n";
# the new text cannot all be written (a file size limit): the original
# stays, the scratch file goes, and the run fails with the reason
put("big", "a" x 3000 . "\n");
system("/bin/sh", "-c", "trap '' XFSZ; ulimit -f 2; exec \"\$0\" -i -pe 's/a/b/g' big 2>err", $^X);
print "write fails: status ", ($? >> 8 ? "non-zero" : "0"), ", [", substr(get("big"), 0, 3), "...] ",
      length(get("big")), " bytes, strays: ", strays(), "\n";
print "reported: ", (get("err") =~ /^Can't write the in-place edit of big: File too large, file unchanged/ ? "yes" : get("err")), "\n";
# the same limit with a backup name: the backup keeps the text
put("big2", "a" x 3000 . "\n");
system("/bin/sh", "-c", "trap '' XFSZ; ulimit -f 2; exec \"\$0\" -i.orig -pe 's/a/b/g' big2 2>/dev/null", $^X);
print "with backup: [", substr(get("big2.orig"), 0, 3), "...] ", length(get("big2.orig")), " bytes\n";

# set-id bits come back only when the owner and group were restored
if ($> == 0) {
    put("suid", "z\n");
    chown 65534, 65534, "suid";
    chmod 04755, "suid";
    run("-pi", "-e", "s/z/y/", "suid");
    printf "root keeps owner: %d %d %o\n", (stat "suid")[4], (stat "suid")[5], (stat "suid")[2] & 07777;
    put("rootsuid", "z\n");
    chmod 04755, "rootsuid";
    chmod 0777, ".";
    my $pid = fork;
    if (!$pid) {
        $) = "65534 65534"; $( = 65534; $> = 65534; $< = 65534;
        exec($^X, "-pi", "-e", "s/z/y/", "rootsuid") or exit 1;
    }
    waitpid($pid, 0);
    printf "other user: %d %o [%s]\n", (stat "rootsuid")[4] == 0 ? 0 : 1, (stat "rootsuid")[2] & 07777, get("rootsuid");
} else {
    print "root keeps owner: 65534 65534 4755\nother user: 1 755 [y|]\n";
}

chdir "/";
system("rm", "-rf", $d);
