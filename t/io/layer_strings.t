# layer strings after an open mode and in binmode: which layers the handle
# ends up with, where the UTF-8 flag sits, and the bad strings
use strict;
use warnings;

my $f = "/tmp/layer-strings-$$.tmp";
END { unlink $f }
open(my $o, ">:raw", $f) or die "$f: $!";
print $o "a\r\nb\n";
close $o;

# name, UTF-8 flag and CRLF flag of each layer, bottom first
sub stack {
    my @l = ZarnIO::get_layers($_[0], details => 1);
    my @out;
    while (@l) {
        my ($name, $arg, $flags) = splice(@l, 0, 3);
        my $s = $name;
        $s .= "+utf8" if $flags & 0x8000;
        $s .= "+crlf" if $flags & 0x4000;
        unshift @out, $s;
    }
    join(",", @out);
}

for my $m ("<", "<:raw", "<:bytes", "<:utf8", "<:raw :utf8", "<:crlf", "<:crlf:crlf",
           "<:raw:crlf", "<:utf8:crlf", "<:pop", "<:unix", "<:stdio", "<:mmap",
           "< :raw\t:bytes ") {
    if (open(my $h, $m, $f)) {
        my $all = do { local $/; <$h> };
        printf "%-14s %-32s %s\n", "'$m'", stack($h), join(".", map { ord } split //, $all);
        close $h;
    }
    else {
        print "'$m' failed\n";
    }
}

# binmode on a fresh [unix, zarnio] read handle
for my $d (undef, ":raw", ":bytes", ":utf8", ":crlf", ":crlf :crlf", ":pop", ":raw:utf8",
           ":utf8 :bytes") {
    open(my $h, "<", $f) or die;
    my $ok = defined $d ? binmode($h, $d) : binmode($h);
    printf "binmode %-12s %s %s\n", defined $d ? $d : "()", $ok ? "ok  " : "fail", stack($h);
    close $h;
}

# binmode() clears the UTF-8 flag of the layers it keeps
open(my $u, "<:utf8", $f) or die;
binmode($u);
print "utf8 binmode()  ", stack($u), "\n";
close $u;

# binmode() pops a translating crlf layer; :crlf afterwards pushes a new one
open(my $h, "<:crlf:utf8", $f) or die;
print "crlf:utf8       ", stack($h), "\n";
binmode($h);
print "then binmode()  ", stack($h), "\n";
binmode($h, ":crlf");
print "then :crlf      ", stack($h), "\n";
close $h;

# bad strings fail the open or binmode with a warning of the layer category
{
    local $SIG{__WARN__} = sub { print "warn: $_[0]" };
    for my $m ("<:raw,utf8", "<:'q", "<:uni", "<:via(a\\)", "<:bogus(x)") {
        my $r = open(my $h, $m, $f);
        print "open '$m': ", $r ? "ok" : "failed", "\n";
    }
    open(my $h, "<", $f) or die;
    print "binmode :no_such: ", binmode($h, ":no_such") ? "ok" : "failed", "\n";
    print "still usable: ", stack($h), " ", length(scalar <$h>), "\n";
    no warnings 'layer';
    print "quiet open: ", open(my $q, "<:bogus", $f) ? "ok" : "failed", "\n";
}

# the default layers come from ZARNIO; a list of one layer gets the buffer
for my $v ("", ":unix", ":stdio", ":crlf", ":raw,bad", ":zarnio:utf8") {
    local $ENV{ZARNIO} = $v;
    my $out = `$^X -e 'open(my \$h, "<", "/dev/null") or die; print join(",", ZarnIO::get_layers(\$h)), " / ", join(",", ZarnIO::get_layers(STDIN))' 2>&1`;
    print "ZARNIO='$v': $out\n";
}

# :unix pushed on an open handle takes its descriptor over: closing the
# handle, or popping the layer first, leaves no descriptor behind
{
    open(my $probe, "<", $f) or die;
    my $free = fileno($probe);
    close $probe;
    for (1 .. 3) {
        open(my $h, "<", $f) or die;
        binmode($h, ":unix");
        my $l = <$h>;
        close $h;
    }
    open(my $h, "<", $f) or die;
    binmode($h, ":unix");
    binmode($h, ":pop");
    print "after :unix and :pop: ", stack($h), " reads ", length(scalar <$h>), "\n";
    close $h;
    open($h, "<", $f) or die;
    open(my $d, "<&=", $h) or die;
    binmode($d, ":unix");
    close $d;
    print "a shared descriptor stays open: ", length(scalar <$h>), "\n";
    close $h;
    # popping the last layer closes the handle
    for my $m ("<:unix:pop", "<:raw:pop", "<:stdio:pop:pop") {
        my $p;
        open($p, $m, $f);
        print "$m: ", stack($p), " reads ", (defined(scalar <$p>) ? "a line" : "nothing"), "\n";
        close $p;
    }
    open($probe, "<", $f) or die;
    print "descriptors left behind: ", fileno($probe) - $free, "\n";
}
