# a picture written in UTF-8 source is read as characters: field widths
# and literal text count characters, not bytes
use utf8;
binmode STDOUT, ":utf8";
our $w = "héllo wörld";
format STDOUT =
«@<<<<<<»|@>>>|
$w,       "ñ"
.
write;
