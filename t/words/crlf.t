print 'a
b', "\n";
print <<EOT;
x
EOT
print __LINE__, "\n";
