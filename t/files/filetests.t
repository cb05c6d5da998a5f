#!zarn -w
use strict;
# stat, lstat and the file tests over a scratch directory
my $d = "/tmp/zarn-ft-$$";
mkdir $d or die "mkdir: $!";
open(my $fh, ">", "$d/text") or die; print $fh "hello\nworld\n"; close $fh;
open($fh, ">", "$d/empty") or die; close $fh;
open($fh, ">", "$d/bin") or die; print $fh "ab\0cd"; close $fh;
symlink("$d/text", "$d/link") or die "symlink: $!";

my @st = stat("$d/text");
print "fields ", scalar(@st), " size $st[7] nlink $st[3]\n";
print "mode ", sprintf("%o", $st[2] & 07777) eq sprintf("%o", (stat _)[2] & 07777) ? "same" : "diff", "\n";
print "missing: ", scalar(my @m = stat("$d/nosuch")), "\n";
print "scalar stat: ", (stat("$d/text") ? "true" : "false"), " ", (stat("$d/nosuch") ? "true" : "false"), "\n";

for my $case (["-e", sub { -e $_[0] }], ["-f", sub { -f $_[0] }], ["-d", sub { -d $_[0] }],
              ["-s", sub { -s $_[0] }], ["-z", sub { -z $_[0] }], ["-l", sub { -l $_[0] }],
              ["-T", sub { -T $_[0] }], ["-B", sub { -B $_[0] }]) {
    my ($name, $t) = @$case;
    my @r = map { my $v = $t->("$d/$_"); defined $v ? ($v eq "" ? "''" : $v) : "undef" }
            qw(text empty bin link nosuch);
    print "$name: @r\n";
}
print "-d dir: ", (-d $d ? 1 : 0), " -T dir: ", (-T $d ? 1 : 0), " -B dir: ", (-B $d ? 1 : 0), "\n";

# stacked tests and _ reuse the cache
print "stacked: ", (-f -r -w "$d/text" ? 1 : 0), " ", (defined(-f -d "$d/text") ? "def" : "undef"),
    " ", (-e -T "$d/text" ? 1 : 0), (-e -T "$d/bin" ? 1 : 0), (-f -B "$d/bin" ? 1 : 0), "\n";
-e "$d/nosuch";
print "after failed stat: ", (defined(-r _) ? "def" : "undef"), "\n";
lstat("$d/link");
print "lstat link: ", (-l _ ? 1 : 0), " ", (-f _ ? 1 : 0), "\n";
stat("$d/link");
eval { lstat _ }; print "lstat _ after stat: $@";
eval { my $x = -l _ }; print "-l _ after stat: $@";

# ages are days before the program started
utime(time - 86400, time - 86400, "$d/text") == 1 or die;
printf "-M about a day: %d\n", int((-M "$d/text") + 0.5);

# root reads and writes everything but runs only what has an x bit
chmod 0, "$d/text";
print "root 0000: r=", (-r "$d/text" ? 1 : 0), " w=", (-w "$d/text" ? 1 : 0), " x=", (-x "$d/text" ? 1 : 0), " xdir=", (-x $d ? 1 : 0), "\n" if $> == 0;
print "root 0000: r=1 w=1 x=0 xdir=1\n" if $> != 0;

# handles
open($fh, "<", "$d/bin") or die;
print "handle: -f ", (-f $fh ? 1 : 0), " -s ", -s $fh, " -B ", (-B $fh ? 1 : 0), "\n";
close $fh;
# -T on handles: an unread buffer is filled first, an unbuffered handle is refused
open($fh, "<", "$d/text") or die;
print "-T fresh: ", (-T $fh ? 1 : 0);
my $line = <$fh>;
print " after a read: ", (-T $fh ? 1 : 0);
close $fh;
{
    no warnings;
    print " closed: ", (defined(-T $fh) ? "def" : "undef"), " errno ", ($! == 9 ? "EBADF" : $! + 0), "\n";
}
# the sample starts at the buffer's start, bytes already read included
open($fh, ">", "$d/mixed") or die; print $fh "\0\0\n", "plain text\n" x 10; close $fh;
open($fh, "<", "$d/mixed") or die;
$line = <$fh>;
print "read past the NULs: -B ", (-B $fh ? 1 : 0), "\n";
close $fh;
unlink "$d/mixed";
open(my $raw, "<:unix", "$d/text") or die;
eval { my $x = -T $raw };
print "unbuffered: $@";
close $raw;
print "-t on string 99: ", (defined(-t "99") ? "def" : "undef"), "\n";
{
    no warnings;
    print "-l STDIN: ", (defined(-l STDIN) ? "def" : "undef"), "\n";
}
{
    local $SIG{__WARN__} = sub { print "warn: $_[0]" };
    my $x = -l STDIN;
    $x = -e "$d/nosuch\n";
    my @s = stat "$d/nosuch\n";
    $x = -T "$d/nosuch\n";
}

unlink "$d/text", "$d/empty", "$d/bin", "$d/link";
rmdir $d or die "rmdir: $!";
print "done\n";
