# group names beyond ASCII: an identifier start, then word characters
use utf8;
binmode STDOUT, ":utf8";
for my $n ("café", "π2", "ǅx", "日本", "ℕ", "x٣", "_é", "a·b", "x\x{2028}", "\x{300}a", "٣x", "2a") {
    my $r = eval "qr/(?<$n>z+)\\k<$n>(?&$n)?/";
    my $shown = join "", map { $_ < 0x80 && $_ >= 0x20 ? chr : sprintf "\\x{%x}", $_ } map ord, split //, $n;
    if ($@) {
        print "$shown: error\n";
        next;
    }
    "zzzz" =~ $r;
    print "$shown: ", join(",", map { "$_=$+{$_}" } keys %+), "\n";
}
