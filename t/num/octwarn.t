#!zarn -w
# bad digits stop the number and warn; overflow becomes a double
print hex("0X1F"), " ", oct("789"), " ", oct("0b102"), " ", hex("12g"), "\n";
print hex("100000000"), " ", oct("0b" . "1" x 33), "\n";
