# under the bytes hint strings are bytes
my $w = "\x{263A}";
{
    use bytes;
    print length($w), " ", ord(chr(-1)), " ", length(chr(300)), " ", index($w, "\x98"), "\n";
}
print length($w), "\n";
