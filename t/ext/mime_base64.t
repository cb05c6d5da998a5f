# MIME::Base64: line breaks, padding, decoding that skips junk and stops at
# padding, the URL-safe helpers and misuse.
use MIME::Base64;
use MIME::Base64 qw(encode_base64url decode_base64url encoded_base64_length decoded_base64_length);

sub E { my $e = $@; $e =~ s/ at \S+ line \d+\.\n\z/\n/; $e }
sub v { (my $x = shift) =~ s/\n/\\n/g; $x =~ s/\r/\\r/g; $x }

print encode_base64("A"), decode_base64("QQ==QUJD"), "|", encode_base64("\xff\xfe", ""), "|",
    length(encode_base64("x" x 57)), " ", length(encode_base64("x" x 58)), "|",
    length(encode_base64("")), "\n";
for my $case (["x" x 58, undef], ["x" x 58, "\r\n"], ["abcd" x 30, ""], ["\0\1\2", "!"]) {
    my ($in, $eol) = @$case;
    print v(defined $eol ? encode_base64($in, $eol) : encode_base64($in)), "\n";
}
print length(encode_base64("y" x 1000)), " ", encoded_base64_length("y" x 1000), " ",
    encoded_base64_length("y" x 1000, ""), "\n";

for my $in ("QUJD", "QU\nJD\r\n", " Q U J D ", "QQ==QUJD", "QUI=", "QUI", "Q!U*J-D", "", "====", "QUJDRA==x") {
    print v($in), " => ", v(decode_base64($in)), "\n";
}
my $all = join "", map { chr } 0 .. 255;
print decode_base64(encode_base64($all)) eq $all ? "round trip\n" : "DIFF\n";
print encode_base64url("\xfb\xff\xfe"), " ", decode_base64url("-__-") eq "\xfb\xff\xfe" ? "url" : "DIFF",
    " ", decoded_base64_length("QUJD\nRA=="), "\n";

# UTF-8 state: downgraded in place; a wide character croaks
my $u = "\xe9";
utf8::upgrade($u);
print encode_base64($u), utf8::is_utf8($u) ? "still UTF-8\n" : "downgraded\n";
eval { encode_base64("\x{263a}") };
print E();
eval { decode_base64("\x{263a}") };
print E();
eval { &MIME::Base64::decode_base64() };
print E();
eval { &MIME::Base64::encode_base64() };
print E();
