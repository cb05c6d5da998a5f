# A write that fails below a translating or buffering layer is the
# handle's failure: print says so, error() sees it through the stack,
# and clearerr clears it there.
use IO::Handle;
$SIG{PIPE} = 'IGNORE';
my @layers = (':raw', ':crlf', ':utf8', ':encoding(UTF-8)', ':encoding(UTF-8):crlf');
my %h;
for my $l (@layers) {
    open my $f, '|-', 'true' or die "true: $!";
    binmode $f, $l;
    $h{$l} = $f;
}
sleep 1;    # every reader gone
for my $l (@layers) {
    my $f = $h{$l};
    my $ok = print $f 'x' x 100000;
    my $err = $f->error ? 1 : 0;
    my $flushed = $f->flush ? 1 : 0;
    my $still = $f->error ? 1 : 0;
    $f->clearerr;
    printf "%-22s print %d error %d flush %d error %d cleared %d\n",
        $l, $ok ? 1 : 0, $err, $flushed, $still, $f->error ? 1 : 0;
}
