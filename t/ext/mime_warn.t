#!zarn -w
# Truncated and early-padded Base64 decodes as far as it can, warning
# only under -w.
require MIME::Base64;
print MIME::Base64::decode_base64("=QUJ"), "|", MIME::Base64::decode_base64("QQ"), "|",
    MIME::Base64::decode_base64("Q"), "|", MIME::Base64::decode_base64("QUJD\n"), "\n";
$^W = 0;
print MIME::Base64::decode_base64("QQ"), "\n";
