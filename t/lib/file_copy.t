# File::Copy (copy, move, cp, mv) and File::Compare (compare, compare_text)
use strict;
use warnings;
use File::Copy qw(copy move cp mv);
use File::Compare qw(compare compare_text);

my $b = "/tmp/zarn_file_copy.$$";
mkdir $b or die "$b: $!";
sub put { my ($name, $data) = @_; open my $fh, '>', "$b/$name" or die; binmode $fh; print $fh $data; close $fh }
sub get { my $name = shift; open my $fh, '<', "$b/$name" or return "<missing>"; binmode $fh; local $/; my $d = <$fh>; close $fh; defined $d ? $d : '' }
sub fails { my ($what, $r) = @_; my $e = $!; print "$what: ", ($r ? "succeeded?" : "fails: $e"), "\n" }

my $data = join("", map { chr($_ % 256) } 0 .. 70000) . "tail";   # binary, several blocks
put("src", $data);
put("empty", "");
chmod 0640, "$b/src";

print "copy names: ", copy("$b/src", "$b/dst"), " ", (get("dst") eq $data ? "same" : "DIFFERENT"), "\n";
print "copy small buffer: ", copy("$b/src", "$b/dst2", 100), " ", (get("dst2") eq $data ? "same" : "DIFFERENT"), "\n";
print "copy empty: ", copy("$b/empty", "$b/e2"), " ", length(get("e2")), "\n";
mkdir "$b/dir";
print "copy into dir: ", copy("$b/src", "$b/dir"), " ", (get("dir/src") eq $data ? "same" : "DIFFERENT"), "\n";
print "copy into dir/: ", copy("$b/empty", "$b/dir/"), " ", (-e "$b/dir/empty" ? "there" : "MISSING"), "\n";
put("old", "a much longer old content");
copy("$b/empty", "$b/old");
print "overwrite truncates: '", get("old"), "'\n";
fails("missing source", copy("$b/nope", "$b/x"));
fails("bad target", copy("$b/src", "$b/nodir/x"));
{
    my @w;
    local $SIG{__WARN__} = sub { push @w, @_ };
    my $r = copy("$b/src", "$b/src");
    (my $w = "@w") =~ s/\Q$b\E/B/g;
    $w =~ s/ at \S+ line \d+\.\n//;
    print "same file: $r, ", get("src") eq $data ? "intact" : "DAMAGED", ", $w\n";
}
{
    open my $in, '<', "$b/src" or die;
    open my $out, '>', "$b/h1" or die;
    print "handle to handle: ", copy($in, $out), " ";
    close $out;
    print get("h1") eq $data ? "same\n" : "DIFFERENT\n";
    open OUT, '>', "$b/h2" or die;
    print "name to glob: ", copy("$b/src", \*OUT), " ";
    close OUT;
    print get("h2") eq $data ? "same\n" : "DIFFERENT\n";
    open IN, '<', "$b/src" or die;
    print "bareword glob to name: ", copy(*IN, "$b/h3"), " ", (get("h3") eq $data ? "same" : "DIFFERENT"), "\n";
    close IN;
}
eval { copy("$b/src") };
print "usage: ", $@ =~ /^Usage: copy\(FROM, TO \[, BUFFERSIZE\]\)/ ? "croaks\n" : "no: $@\n";

print "cp keeps mode: ", cp("$b/src", "$b/cp"), " ";
printf "%o\n", (stat "$b/cp")[2] & 0777;
chmod 0600, "$b/src";
copy("$b/src", "$b/plain");
printf "copy gets a fresh mode: %s\n", ((stat "$b/plain")[2] & 0777) == (0666 & ~umask) ? "yes" : "no";

print "move: ", move("$b/cp", "$b/mv"), " ", (-e "$b/cp" ? "still there" : "gone"), " ", (get("mv") eq $data ? "same" : "DIFFERENT"), "\n";
print "mv into dir: ", mv("$b/mv", "$b/dir"), " ", (-e "$b/dir/mv" ? "there" : "MISSING"), "\n";
fails("move missing", move("$b/nope", "$b/x"));
put("keep", "keep me");
fails("move to bad target", move("$b/keep", "$b/nodir/x"));
print "source kept: ", get("keep"), "\n";
# across file systems rename fails and move copies instead
if (-d "/dev/shm" && -w _ && (stat "/dev/shm")[0] != (stat $b)[0]) {
    my $t = "/dev/shm/zarn_file_copy.$$";
    my $mtime = (stat "$b/keep")[9] - 1000;
    utime $mtime, $mtime, "$b/keep";
    my $r = move("$b/keep", $t);
    my $ok = $r && !-e "$b/keep" && (stat $t)[9] == $mtime;
    open my $fh, '<', $t; my $got = <$fh>; close $fh;
    unlink $t;
    print "across devices: ", ($ok && $got eq "keep me" ? "ok" : "NOT ok"), "\n";
} else {
    print "across devices: ok\n";      # no second file system here
}

put("other", "hello\n");
put("other2", "hellp\n");
put("lines1", "a\nb\nc\n");
put("lines2", "A\nB\nC\n");
print "compare: ", join(" ",
    compare("$b/src", "$b/dst"), compare("$b/empty", "$b/e2"), compare("$b/src", "$b/other"),
    compare("$b/other", "$b/other2"), compare("$b/src", "$b/nope"), compare("$b/nope", "$b/src")), "\n";
{
    open my $h1, '<', "$b/src" or die;
    open my $h2, '<', "$b/dst" or die;
    print "compare handles: ", compare($h1, $h2), " ", compare("$b/dst", "$b/dst2", 7), "\n";
}
print "compare_text: ", join(" ",
    compare_text("$b/lines1", "$b/lines1"), compare_text("$b/lines1", "$b/lines2"),
    compare_text("$b/lines1", "$b/lines2", sub { lc $_[0] ne lc $_[1] }),
    compare_text("$b/lines1", "$b/other"), compare_text("$b/lines1", "$b/nope")), "\n";
eval { compare("$b/src") };
print "usage: ", $@ =~ /^Usage: compare/ ? "croaks\n" : "no: $@\n";

system "rm", "-rf", $b;
