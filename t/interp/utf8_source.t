print length("é"), "\n";
BEGIN { $^H |= 0x800000 }
print length("aé"), " ", length("a\xe9"), " ", ord("é"), " ", ord("\x{e9}é"), "\n";
print length("é\x{100}"), " ", length("\xe9\x{100}"), "\n";
