# binmode inside a list, and on a freshly opened input handle
use strict;
use warnings;

my $f = "/tmp/binmode-$$.tmp";
open(my $o, ">", $f) or die;
print "list: ", join(",", "a", binmode($o, ":utf8") ? "ok" : "failed", "b"), "\n";
print $o "\x{e9}\n";
close $o;
open(my $i, "<", $f) or die;
print "input: ", (binmode($i, ":utf8") ? "ok" : "failed"), "\n";
my $c = getc($i);
printf "char: %x\n", ord $c;
close $i;
{
    no warnings;
    my $ok = binmode($i);
    print "closed: ", defined $ok ? "[$ok]" : "undef", "\n";
}
unlink $f;
