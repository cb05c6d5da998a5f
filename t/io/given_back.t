# Input given back with ungetc is read next whatever happens to the stack
# of layers first: binmode (which refills through upper layers, or pops a
# translating one) keeps bytes that differ from the file's, while a seek
# or a write drops them, and the file position stays where the reading
# stands.
use IO::Handle;
my $file = "/tmp/zarn-given-back-$$";
sub put { open my $o, '>:raw', $file or die "$file: $!"; print $o $_[0]; close $o }
sub show { my $s = shift; $s =~ s/\r/\\r/g; $s =~ s/\n/\\n/g; $s }
sub rest { my $h = shift; local $/; my $r = <$h>; defined $r ? show($r) : 'undef' }

put("abcdef\n");
for my $layers (undef, ':raw', ':crlf', ':encoding(UTF-8)', ':crlf:bytes') {
    open my $f, '<', $file or die;
    my $c = getc $f;
    $f->ungetc(ord 'X');
    defined $layers ? binmode($f, $layers) : binmode($f);
    printf "%-17s %s then %s\n", defined $layers ? $layers : '(none)', $c, rest($f);
}

for my $case (
    [ 'same byte back',  sub { my $f = shift; getc $f; $f->ungetc(ord 'a'); binmode $f } ],
    [ 'after a seek',    sub { my $f = shift; seek $f, 3, 0; $f->ungetc(ord 'X'); binmode $f } ],
    [ 'all read back',   sub { my $f = shift; read $f, my $x, 3; $f->ungetc(ord $_) for qw(X Y Z); binmode $f } ],
    [ 'more than read',  sub { my $f = shift; read $f, my $x, 3; $f->ungetc(ord $_) for qw(X Y Z W); binmode $f } ],
    [ 'seek drops them', sub { my $f = shift; getc $f; $f->ungetc(ord 'X'); binmode $f, ':crlf'; seek $f, 0, 1 } ],
) {
    open my $f, '<', $file or die;
    $case->[1]->($f);
    my $at = $case->[0] eq 'more than read' ? '-' : tell $f;
    printf "%-17s at %s: %s\n", $case->[0], $at, rest($f);
}

# over a mapped file, whose bytes the buffer only borrows
for my $layers (undef, ':crlf') {
    open my $f, '<:mmap', $file or die;
    my $c = getc $f;
    $f->ungetc(ord 'X');
    defined $layers ? binmode($f, $layers) : binmode($f);
    printf "mmap %-12s %s then %s\n", defined $layers ? $layers : '(none)', $c, rest($f);
}

# a write after input given back goes where the reading stood
{
    open my $f, '+<', $file or die;
    getc $f; getc $f;
    $f->ungetc(ord 'Q');
    print $f 'W';
    close $f;
    open $f, '<', $file or die;
    print "written over:     ", rest($f), "\n";
}

# a :crlf stack: the bytes go down when binmode pops the translating layer
put("ab\r\ncd\r\n");
{
    open my $f, '<:crlf', $file or die;
    my $c = getc $f;
    $f->ungetc(ord 'X');
    binmode $f;
    print "crlf popped:      $c then ", rest($f), "\n";
    open $f, '<:crlf', $file or die;
    <$f>;
    $f->ungetc(ord "\n");
    $f->ungetc(ord 'Q');
    binmode $f, ':crlf';
    print "crlf kept:        ", rest($f), "\n";
}

# popping the buffer itself hands them down too, a plain or a :crlf one
put("ab\r\ncd\r\n");
for my $mode ('<', '<:crlf', '<:raw:zarnio') {
    open my $f, $mode, $file or die;
    my $c = getc $f;
    $f->ungetc(ord 'X');
    binmode $f, ':pop';
    printf "%-17s %s then %s (%s)\n", "$mode :pop", $c, rest($f), join ' ', ZarnIO::get_layers($f);
}

# more given back than the buffer has room for waits in a layer of its
# own on top, through a flush, binmode and :pop of the buffer under it (a
# :crlf buffer takes only what fits)
put("abcdef\n");
for my $mode ('<', '<:crlf') {
    for my $how ('read', 'flush', 'binmode', ':pop') {
        open my $f, $mode, $file or die;
        my $c = getc $f;
        $f->ungetc(ord $_) for qw(Z Y X);
        if ($how eq 'flush') { $f->flush }
        elsif ($how eq 'binmode') { binmode $f }
        elsif ($how eq ':pop') { binmode $f, ':pop' }
        printf "%-17s %s then %s\n", "$mode $how", $c, rest($f);
    }
}

# a child reading the same descriptor starts after what was given back
put("0123456789\n");
for my $back ('X', 'XYZWV') {
    open my $f, '<', $file or die;
    read $f, my $x, 4;
    $f->ungetc(ord $_) for reverse split //, $back;
    STDOUT->flush;
    open my $saved, '<&', \*STDIN or die;
    open STDIN, '<&', $f or die;
    system $^X, '-e', 'sysread STDIN, my $b, 3; print "child reads:      $b\n"';
    open STDIN, '<&', $saved or die;
    print "parent reads:     ", rest($f), "\n";
}
unlink $file;
