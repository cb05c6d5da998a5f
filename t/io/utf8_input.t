# a :utf8 handle hands out malformed bytes as they are, and the reader warns
# once per record that is not well-formed
use strict;
use warnings;

my $f = "/tmp/utf8-input-$$.tmp";
END { unlink $f }
open(my $o, ">:raw", $f) or die;
print $o "ok\n\xe9t\xe9\n\xc4\x80\n";
close $o;
$SIG{__WARN__} = sub { print "warn: $_[0]" };
open(my $h, "<:utf8", $f) or die;
my @l = <$h>;
print "records: ", scalar(@l), ", last ", sprintf("%x", ord $l[2]), "\n";
seek($h, 0, 0);
$. = 0;
while (my $l = <$h>) { print "line $.: ", (utf8::is_utf8($l) ? "characters" : "bytes"), "\n" }
{
    no warnings 'utf8';
    seek($h, 0, 0);
    my @quiet = <$h>;
    print "quiet: ", scalar(@quiet), "\n";
}
