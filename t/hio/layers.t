# read and eof through the layers, fileno, and eof() on the argument list
# falling back to standard input
use strict;
use warnings;

my $f = "/tmp/layers-$$.tmp";
sub show { my ($what, $v) = @_; print "$what: ", defined $v ? "[$v]" : "undef", "\n" }

print "fileno: ", join(" ", map { fileno($_) } \*STDIN, \*STDOUT, \*STDERR), "\n";

open(my $o, ">:utf8", $f) or die;
print $o "\x{e9}t\x{e9}\n";
close $o;
print "bytes on disk: ", -s $f, "\n";

open(my $i, "<", $f) or die;
my $buf;
show("raw read", read($i, $buf, 3));
print "raw length ", length($buf), "\n";
close $i;
open($i, "<:utf8", $f) or die;
show("char read", read($i, $buf, 3));
print "chars ", join(" ", map { sprintf "%x", ord } split //, $buf), "\n";
show("getc", sprintf "%x", ord getc($i));
show("eof", eof($i) ? 1 : 0);
close $i;
show("fileno closed", fileno($i));

# eof() with nothing in @ARGV opens standard input as "-"
@ARGV = ();
show("eof()", eof() ? 1 : 0);
print "ARGV: $ARGV\n";
my $line = <>;
print "line: $line";
unlink $f;
