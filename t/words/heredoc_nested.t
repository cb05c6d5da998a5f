print <<A;
x ${\ <<B } y
b body
B
A
print "end\n";
