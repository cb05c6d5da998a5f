# the same reads, writes and seeks through different layer stacks give the
# same results; the byte-transparent stacks are checked against the default
use strict;
use warnings;

my $f = "/tmp/layer-same-$$.tmp";
END { unlink $f }
sub slurp { open(my $r, "<:raw", $f) or die; local $/; my $d = <$r>; close $r; $d }
sub spit { open(my $o, ">:raw", $f) or die; print $o $_[0]; close $o }

# eof() on an unbuffered handle holds the byte it looked at in a pending
# layer: seeks from the current position, a flush of every handle (before
# system) and a write must all still see the reader's position
for my $L ("", ":unix", ":raw", ":stdio") {
    my @r;
    spit("abcdefghij\n");
    open(my $h, "+<$L", $f) or die "$L: $!";
    read($h, my $b, 3);
    push @r, "eof " . (eof($h) ? 1 : 0);
    seek($h, -1, 1);
    push @r, "back to " . tell($h);
    read($h, $b, 2);
    push @r, "read $b";
    my $e = eof($h);
    system("true");
    read($h, $b, 2);
    push @r, "after system $b";
    $e = eof($h);
    print $h "XY" or push @r, "print failed: $!";
    push @r, "tell " . tell($h);
    read($h, $b, 2);
    push @r, "then $b";
    close $h;
    printf "%-7s %s | file %s", "'$L'", join(", ", @r), slurp();
}

# without positions (a pipe, a socket) the held bytes stay for the reader
{
    open(my $p, "-|", "printf", "abcdef") or die "pipe: $!";
    binmode($p, ":pop");
    read($p, my $b, 2);
    my $e = eof($p);
    print "pipe tell after eof: ", tell($p), "\n";
    system("true");
    read($p, $b, 4);
    print "pipe ", join(",", ZarnIO::get_layers($p)), " after system [$b]\n";
    close $p;
    # a copy of a handle holding bytes starts below them: they stay the
    # original's, and the copy reads on from the shared descriptor
    open($p, "-|", "printf", "abcdef") or die "pipe: $!";
    binmode($p, ":pop");
    read($p, $b, 2);
    $e = eof($p);
    open(my $d, "<&", $p) or die "dup: $!";
    read($d, my $c, 2);
    read($p, $b, 4);
    print "dup ", join(",", ZarnIO::get_layers($d)), " reads [$c], the original [$b]\n";
    close $d;
    close $p;
    # AF_UNIX, SOCK_STREAM
    socketpair(my $x, my $y, 1, 1, 0) or die "socketpair: $!";
    binmode($x, ":pop");
    syswrite($y, "hello");
    read($x, $b, 1);
    $e = eof($x);
    print $x "ping" or print "print failed: $!\n";
    sysread($y, my $got, 10);
    read($x, $b, 4);
    print "socket wrote [$got], still reads [$b]\n";
}

# random operations on a read-write handle
my @stacks = (":raw", ":unix", ":mmap", ":stdio", ":raw:zarnio", ":zarnio:zarnio", ":mmap:zarnio",
              ":utf8", ":bytes");
my $state;
sub rnd { $state = ($state * 1103515245 + 12345) % 2147483648; $state % $_[0] }
sub run {
    my ($L, $seed) = @_;
    $state = $seed;
    my $content = join("", map { chr(97 + rnd(26)) x (1 + rnd(40)) . (rnd(3) ? "\n" : "") } 1 .. 300);
    spit($content);
    open(my $h, "+<$L", $f) or die "open $L: $!";
    my @log;
    for my $step (1 .. 400) {
        my $op = rnd(9);
        if ($op == 0) { my $p = rnd(length($content) + 20); seek($h, $p, 0); push @log, "seek $p" }
        elsif ($op == 1) { my $n = rnd(5000); my $r = read($h, my $b, $n); push @log, "read $n: $r $b" }
        elsif ($op == 2) { my $l = <$h>; push @log, "line: " . (defined $l ? $l : "undef") }
        elsif ($op == 3) { my $c = getc($h); push @log, "getc " . (defined $c ? $c : "undef") }
        elsif ($op == 4) { push @log, "tell " . tell($h) }
        elsif ($op == 5) { push @log, "eof " . (eof($h) ? 1 : 0) }
        elsif ($op == 6) { my $s = "W" . rnd(1000) . "\n"; print $h $s; push @log, "print $s" }
        elsif ($op == 7) { my @l = map { scalar <$h> } 1 .. rnd(4); push @log, "lines " . join("", map { defined $_ ? $_ : "undef" } @l) }
        else { my $p = rnd(30); seek($h, -$p, 1); push @log, "back $p: " . tell($h) }
    }
    close $h;
    push @log, "final " . slurp();
    \@log;
}
for my $seed (1 .. 12) {
    my $ref = run("", $seed);
    my @bad;
    for my $L (@stacks) {
        my $got = run($L, $seed);
        for my $i (0 .. $#$ref) {
            next if $ref->[$i] eq $got->[$i];
            push @bad, "'$L' at step $i: wanted [" . substr($ref->[$i], 0, 40) . "] got [" . substr($got->[$i], 0, 40) . "]";
            last;
        }
    }
    print "seed $seed: ", (@bad ? join("\n  ", "differs", @bad) : "same"), "\n";
}
