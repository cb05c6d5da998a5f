# A reference to an IO handle is a handle wherever a glob is
use IO::Handle;
open my $w, '>', "io_refs.tmp" or die "open: $!";
print $w "one\ntwo\nthree\n";
close $w;
open my $fh, '<', "io_refs.tmp" or die "open: $!";
my $io = *$fh{IO};
print "ref: ", ref($io), "\n";
my $l = readline($io);
print "readline: $l";
$l = <$io>;
print "angle: $l";
print "line: $.\n";
print "eof: ", (eof($io) ? 1 : 0), " tell: ", tell($io), "\n";
my @rest = <$io>;
print "rest: @rest";
print "eof now: ", (eof($io) ? 1 : 0), "\n";
seek($io, 0, 0);
print "after seek: ", scalar(readline($io));
print "fileno matches: ", (fileno($io) == fileno($fh) ? 1 : 0), "\n";
close $io;
print "closed: ", (defined(fileno($fh)) ? 0 : 1), "\n";
unlink "io_refs.tmp";

my $out = *STDOUT{IO};
print $out "print to IO\n";
print {$out} "block print\n";
printf $out "%s\n", "printf to IO";
$out->print("method print\n");
$out->printf("%s\n", "method printf");
$out->flush;
syswrite $out, "syswrite\n";
# an IO reference read at end of input: undef, not a bad handle
open my $empty, '<', '/dev/null' or die;
my $v = readline(*$empty{IO});
print defined $v ? "defined\n" : "undef at end\n";
# the glob made from an IO value has a name form
my $g = *{*STDOUT{IO}};
print "glob: $g\n";
