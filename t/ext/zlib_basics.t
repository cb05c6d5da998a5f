# checksums, constants, argument errors and the bootstrap check
use Compress::Raw::Zlib;
sub E { my $e = $@; $e =~ s/ at \S+ line \d+\.\n\z//; $e }

print Compress::Raw::Zlib::crc32("abc"), " ", Compress::Raw::Zlib::adler32("abc"), " ",
    Compress::Raw::Zlib::crc32(""), " ", Compress::Raw::Zlib::adler32("", undef), " ",
    Compress::Raw::Zlib::ZLIB_VERNUM(), " ", $Compress::Raw::Zlib::gzip_os_code, "\n";
print Compress::Raw::Zlib::crc32_combine(crc32("hello "), crc32("world"), 5), " ",
    adler32_combine(adler32("hello "), adler32("world"), 5), " ",
    adler32("world", adler32("hello ")), " ", crc32("world", crc32("hello ")), " ",
    crc32("hello world"), "\n";
# a reference to the buffer reads the same; an undefined start is the initial value
my $buf = "abc";
print crc32(\$buf), " ", adler32(\$buf, undef), " ", crc32(undef), "\n";
# characters in the Latin-1 range count as their bytes
my $wide = "\xe9t\xe9"; utf8::upgrade($wide);
print crc32($wide) == crc32("\xe9t\xe9") ? "bytes" : "chars", " ", utf8::is_utf8($wide) ? "utf8" : "downgraded", "\n";
eval { crc32("\x{100}") }; print E(), "\n";
eval { adler32("\x{100}") }; print E(), "\n";

print join("|", map { join ",", map { defined($_) ? $_ : "undef" } Compress::Raw::Zlib::constant($_) }
    qw(Z_OK Z_BUF_ERROR ZLIB_VERSION DEF_WBITS Z_OKAY Z_BLOCK OS_CODE Z_DEFAULT_COMPRESSION)), "\n";
print join(" ", Z_OK, Z_STREAM_END, Z_NEED_DICT, Z_DATA_ERROR, Z_FINISH, Z_SYNC_FLUSH,
    Z_BEST_COMPRESSION, MAX_WBITS, Z_DEFLATED, ZLIB_VERSION), "\n";
eval { DEF_WBITS() }; print E(), "\n";
eval { Compress::Raw::Zlib::Z_NOPE() }; print E(), "\n";
print zlib_version() =~ /^1\.\d+/ ? "zlib 1.x" : zlib_version(), "\n";

# usage and argument refusals
for my $code (
    sub { Compress::Raw::Zlib::crc32() },
    sub { Compress::Raw::Zlib::adler32(1, 2, 3) },
    sub { Compress::Raw::Zlib::crc32_combine(1, 2) },
    sub { Compress::Raw::Zlib::zlib_version(1) },
    sub { Compress::Raw::Zlib::_inflateInit(0, 15) },
    sub { Compress::Raw::Zlib::_deflateInit(0) },
    sub { crc32([]) },
    sub { crc32(\\"x") },
    sub { adler32({}) },
) {
    eval { $code->() }; print E(), "\n";
}
my ($d) = Compress::Raw::Zlib::_deflateInit(0, -1, 8, 15, 8, 0, 4096, "");
my ($i) = Compress::Raw::Zlib::_inflateInit(0, 15, 4096, "");
my ($ci) = Compress::Raw::Zlib::_inflateInit(8, 15, 4096, "");
for my $code (
    sub { $d->deflate("x", []) },
    sub { $d->deflate([], my $o) },
    sub { $d->flush(\\my $o) },
    sub { $d->deflate("x", \"constant") },
    sub { my $x = "x"; $i->inflate($x, {}) },
    sub { Compress::Raw::Zlib::deflateStream::deflate(1, "x", my $o) },
    sub { Compress::Raw::Zlib::inflateStream::inflate($d, "x", my $o) },
    sub { Compress::Raw::Zlib::inflateScanStream::scan($i, "x") },
    sub { Compress::Raw::Zlib::deflateStream::DESTROY(1) },
    sub { $d->deflate("x") },
    sub { $d->flush() },
    sub { $i->inflate("x") },
    sub { $d->deflate("\x{100}", my $o) },
    sub { $ci->inflate("abc", my $o) },
    sub { $i->inflate("abc", my $o) },
    sub { $i->inflateSync("abc") },
    sub { $d->DispStream(1, 2) },
) {
    eval { $code->() }; print E(), "\n";
}

require VovoVuzoza;
eval { VovoVuzoza::bootstrap("Compress::Raw::Zlib", "2.023") };
print E() =~ /^(Compress::Raw::Zlib object version 2.024 does not match bootstrap parameter 2.023)/ ? $1 : E(), "\n";
