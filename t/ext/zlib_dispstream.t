# the diagnostic dump goes to the C library's standard output; addresses
# vary, so this test prints the dump through a filter of its own
$| = 1;
use Compress::Raw::Zlib;
open(my $save, ">&", \*STDOUT) or die;
my $file = "zlib_dispstream.tmp";
END { unlink $file }
sub dump_of {
    my ($code) = @_;
    open(STDOUT, ">", $file) or die;
    $code->();
    open(STDOUT, ">&", $save) or die;
    open(my $in, "<", $file) or die;
    local $/;
    my $text = <$in>;
    $text =~ s/0x(?:0x[0-9a-f]+|\(nil\))/ADDR/g;
    return $text;
}
my ($d) = Compress::Raw::Zlib::_deflateInit(2, -1, 8, -15, 8, 0, 4096, "");
print dump_of(sub { $d->DispStream });
my ($i) = Compress::Raw::Zlib::_inflateInit(25, 15, 100, "dict");
my $c = "garbage";
$i->inflate($c, my $o);
print dump_of(sub { $i->DispStream("after a bad header") });
my ($sc) = Compress::Raw::Zlib::_inflateScanInit(4, -15, 4096, "");
print dump_of(sub { $sc->DispStream(undef) }) =~ /^DispStream ADDR\n.*    window           ADDR\n\n\z/s ? "scan dump\n" : "no scan dump\n";
require Compress::Raw::Bzip2;
my ($bz) = Compress::Raw::Bunzip2->new(1, 0, 0, 0, 1);
my $bin = "BZh9";
$bz->bzinflate($bin, my $bo);
print dump_of(sub { $bz->DispStream("bunzip2") });
