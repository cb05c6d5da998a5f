# ord, chr and crypt
print ord("A"), " ", ord(""), " ", ord("\x{263A}x"), " ", ord("\xff"), " ", ord(7), "\n";
print chr(65), chr(0x42), " ", length(chr(256)), " ", ord(chr(256)), " ", ord(chr(-1)), "\n";
print chr(255) eq "\xff" ? "byte\n" : "not a byte\n";
my $c = crypt("secret", "ab");
print length($c), " ", substr($c, 0, 2), " ", ($c eq crypt("secret", "ab") ? "same" : "differs"),
    " ", ($c eq crypt("secreT", "ab") ? "same" : "differs"), "\n";
