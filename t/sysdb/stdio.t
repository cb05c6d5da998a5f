# the :stdio layer: reads and writes go through the C library's streams
my $f = "stdio-data.tmp";
END { unlink $f }

open(my $o, ">:stdio", $f) or die "open: $!";
print $o "line one\nline two\n", "x" x 10000, "\n";
close $o or die "close: $!";
print "written: ", -s $f, " bytes\n";

open(my $i, "<:stdio", $f) or die;
print "layers on open: ", join(",", ZarnIO::get_layers($i)), "\n";
my $l = <$i>;
print "first line [", substr($l, 0, -1), "] tell ", tell($i), "\n";
my @rest = <$i>;
print "rest: ", scalar(@rest), " lines, eof ", (eof($i) ? 1 : 0), "\n";
seek($i, 5, 0);
read($i, my $x, 3);
print "read after seek [$x] tell ", tell($i), "\n";
print "one byte [", getc($i), "]\n";
seek($i, 0, 2);
print "one byte at the end: ", (defined getc($i) ? "a byte" : "none"), "\n";
binmode($i, ":stdio");
print "pushed twice: ", join(",", ZarnIO::get_layers($i)), "\n";
close $i;

# pushed onto an open handle, over its descriptor
open(my $d, "<", $f) or die;
binmode($d, ":stdio") or print "binmode: $!\n";
print "pushed: ", join(",", ZarnIO::get_layers($d)), "\n";
my $first = <$d>;
print "reads [", substr($first, 0, -1), "] tell ", tell($d), "\n";

# closing one of two handles on one descriptor leaves the other working
open(my $e, "<&=", fileno($d)) or die "fdopen: $!";
binmode($e, ":stdio");
close $d;
seek($e, 0, 0);
my $again = <$e>;
print "other handle still reads: [", substr($again, 0, -1), "]\n";
close $e;

open(my $w, ">>", $f) or die;
binmode($w, ":stdio");
print $w "appended\n";
close $w;
open(my $r, "<", $f) or die;
my @all = <$r>;
print "appended through stdio: [", substr($all[-1], 0, -1), "] of ", scalar(@all), " lines\n";
close $r;

# bytes handed back: the one just read goes back into the stream, others
# are held above it, and a stream that was writing takes none
use IO::Handle;
open(my $u, "+<:stdio", $f) or die;
my $c1 = getc $u;
$u->ungetc(ord $c1);
print "same byte back: ", join(",", ZarnIO::get_layers($u)), " reads [", getc($u), "]\n";
$u->ungetc(ord $_) for "b", "a";
print "other bytes back: ", join(",", ZarnIO::get_layers($u)), " reads [",
    join("", map { getc $u } 1 .. 4), "]\n";
seek($u, 0, 0);
print $u "LINE";
$u->flush;
$u->ungetc(ord $_) for "\n", "y", "x";
print "after a write: [", join("", map { getc $u } 1 .. 6), "] tell ", tell($u), "\n";
seek($u, 0, 0);
print "file starts [", substr(scalar(<$u>), 0, -1), "]\n";
close $u;

# a stream pushed where every layer below was popped has nothing to work on:
# each operation fails as on a closed handle
open(my $n, "+<", $f) or die;
print "pushed over nothing: ", (binmode($n, ":pop:pop:stdio") ? "ok" : "failed"),
    " [", join(",", ZarnIO::get_layers($n)), "]\n";
{
    local $! = 0;
    my $got = getc $n;
    print "  getc ", defined $got ? "[$got]" : "undef", " ($!)\n";
}
print "  readline ", defined(scalar <$n>) ? "defined" : "undef",
    ", print ", (print $n "x") ? 1 : 0, ", seek ", seek($n, 0, 0) ? 1 : 0,
    ", tell ", tell($n), ", eof ", eof($n) ? 1 : 0, ", close ", close($n) ? 1 : 0, "\n";

binmode(STDOUT, ":stdio");
print "standard output through stdio: ", join(",", ZarnIO::get_layers(STDOUT)), "\n";
close STDOUT;
