# without -w only the default-on overflow warning is given, not the portability one
print hex("100000000"), " ", oct("0" . "7" x 12), " ", oct("0b" . "1" x 32), "\n";
