print <<"EOT";
a $x
EOT
print <<'EOT';
b \n
EOT
print <<EOT . "x\n";
c
EOT
print <<;
d

print "e\n";
print <<A, <<"B", <<'C';
one
A
two $0
B
three $0
C
print << "SPACED";
four
SPACED
print lc <<EOT . "SIX\n";
SEVEN
EOT
print "last line ", __LINE__, "\n";
