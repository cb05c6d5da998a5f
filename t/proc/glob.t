#!zarn -w
use strict;
# the external glob: words, braces, ~, unmatched words, and names with
# spaces, quotes and shell metacharacters passed through unchanged
my $d = "/tmp/zarn-glob-$$";
mkdir $d or die;
chdir $d or die;
for my $n ("a.c", "b.c", "c.h", "sp ace.c", "q'uote.c", "semi;colon.c", "d\$ollar.c") {
    open(my $fh, ">", $n) or die "$n: $!"; close $fh;
}
print "list: ", join("|", glob("*.c")), "\n";
print "words: ", join("|", glob("*.h a.*")), "\n";
print "braces: ", join("|", glob("{a,b,zz}.c")), "\n";
print "nomatch: ", scalar(my @n = glob("nosuch*")), " plain: ", join("|", glob("plain")), "\n";
print "quoted: ", join("|", glob("'sp ace.c' \"q'uote.c\"")), "\n";
print "home: ", (glob("~") eq $ENV{HOME} ? "ok" : "bad"), "\n";
my @it;
while (my $f = glob("?.c")) { push @it, $f }
print "scalar: ", join("|", @it), "\n";
print "angle: ", join("|", <*.h>), "\n";
chdir "/";
system("rm", "-rf", $d);
