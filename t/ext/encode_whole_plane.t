# Every compiled table over the whole Basic Multilingual Plane, in long
# texts: the bytes each checking mode gives (fallbacks allowed or not),
# with characters that have no mapping and surrogates among the mapped
# ones, and what is left of the source when the conversion stops part way.
use strict;
use warnings;
use Encode;
use Digest::MD5 qw(md5_hex);

my @tables = grep { ref(Encode::find_encoding($_)) eq "Encode::XS" } Encode->encodings(":all");
# the plane in blocks, surrogates included; each block after a run of
# ASCII, so that the conversion starts well
my @blocks;
for (my $b = 0; $b < 0x10000; $b += 0x800) {
    no warnings "utf8";
    push @blocks, ("plain text " x 8) . join "", map { chr } $b .. $b + 0x7FF;
}
my $plane = join "", @blocks;
# references lengthen the output at each character without a mapping:
# a sample of the blocks keeps that short
my $sample = join "", @blocks[grep { $_ % 4 == 1 } 0 .. $#blocks];

for my $name (@tables) {
    my $enc = Encode::find_encoding($name);
    my @out;
    # substitution, as most programs encode
    push @out, md5_hex($enc->encode($plane));
    # character references for the characters without a mapping
    push @out, md5_hex($enc->encode($sample, Encode::FB_XMLCREF()));
    # stopping at the first character without one, the rest left in place
    my $src = $plane;
    my $got = $enc->encode($src, Encode::FB_QUIET());
    push @out, length($got) . "/" . length($src);
    print "$name: @out\n";
}

# a character without a mapping in each position of a long text
my $sjis = Encode::find_encoding("shiftjis");
my $base = "\x{3042}" x 40;
for my $at (0, 1, 39, 40) {
    my $t = $base;
    substr($t, $at, 0) = "\x{10000}";
    my $q = $t;
    my $b = $sjis->encode($q, Encode::FB_QUIET());
    printf "unmapped at %d: %d bytes, %d characters left; escaped %s\n", $at, length $b, length $q,
        md5_hex($sjis->encode($t, Encode::FB_ZARNQQ()));
}
# a croak names the character
my $t = ("\x{3042}" x 40) . "\x{20ac}" . "x" x 40;
print "croak: ", (eval { $sjis->encode($t, Encode::FB_CROAK()); 1 } ? "none" : $@);
