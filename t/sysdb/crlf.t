# the :crlf layer: LF written as CR LF, CR LF read back as LF, positions
# counting the stored bytes
sub bytes { join(",", map { ord } split //, $_[0]) }
sub slurp_raw { open(my $r, "<:raw", $_[0]) or die "$_[0]: $!"; local $/; my $d = <$r>; $d }
sub spit_raw { open(my $o, ">:raw", $_[0]) or die "$_[0]: $!"; print $o $_[1]; close $o }
my @made;
END { unlink @made }

push @made, "crlf-w.tmp";
open(my $o, ">:crlf", "crlf-w.tmp") or die "open: $!";
print $o "a\nb\n\nc";
close $o;
print "written: ", bytes(slurp_raw("crlf-w.tmp")), "\n";

open(my $i, "<:crlf", "crlf-w.tmp") or die;
my @l = <$i>;
print "lines: ", scalar(@l), " [", join("|", map { (my $x = $_) =~ s/\n/\\n/g; $x } @l), "] tell ", tell($i), "\n";
close $i;

# lone CRs, a CR at the end of the file, and getc positions
push @made, "crlf-r.tmp";
spit_raw("crlf-r.tmp", "x\r\ny\rz\r");
open($i, "<:crlf", "crlf-r.tmp") or die;
my $all = do { local $/; <$i> };
print "lone CRs: ", bytes($all), " tell ", tell($i), "\n";
close $i;
open($i, "<:crlf", "crlf-r.tmp") or die;
my @t;
while (defined(my $c = getc($i))) { push @t, ord($c) . "@" . tell($i) }
print "getc: @t\n";
close $i;

# a CR LF pair split across buffer refills, read by lines and in small blocks
for my $n (4094, 4095, 4096, 8191) {
    spit_raw("crlf-r.tmp", "a" x $n . "\r\n" . "b" x 10 . "\r\n" . "c\r" . "d");
    open($i, "<:crlf", "crlf-r.tmp") or die;
    my @lines = <$i>;
    my $t = tell($i);
    close $i;
    open($i, "<:crlf", "crlf-r.tmp") or die;
    my ($buf, $tot, $got) = ("", 0);
    $tot += $got while $got = read($i, $buf, 7, length $buf);
    printf "split at %d: lines %s tell %d (size %d) read %d %s\n", $n, join(" ", map { length } @lines),
        $t, -s "crlf-r.tmp", $tot, $buf eq join("", @lines) ? "same" : "differs";
    close $i;
}

# seek and partial reads keep the stored positions
open($i, "<:crlf", "crlf-w.tmp") or die;
my $first = <$i>;
print "after first line: tell ", tell($i), "\n";
seek($i, 0, 0);
read($i, my $two, 2);
print "read 2: ", bytes($two), " tell ", tell($i), "\n";
seek($i, 2, 0);
read($i, my $one, 1);
print "from the CR: ", bytes($one), " tell ", tell($i), "\n";

# binmode drops the translation; pushing :crlf twice leaves one layer
binmode($i);
seek($i, 0, 0);
my $rawl = <$i>;
print "after binmode: ", bytes($rawl), " layers ", join(",", ZarnIO::get_layers($i)), "\n";
binmode($i, ":crlf");
binmode($i, ":crlf");
my @layers = ZarnIO::get_layers($i);
print "crlf layers after two pushes: ", scalar(grep { $_ eq "crlf" } @layers), "\n";
close $i;

# an autoflushed handle writes the translated bytes at once
open($o, ">:crlf", "crlf-w.tmp") or die;
select($o); $| = 1; select(STDOUT);
print $o "a\nb";
print "autoflush: ", -s "crlf-w.tmp", " bytes out\n";
close $o;
