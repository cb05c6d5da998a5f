# under taint checks the password, gecos and shell fields are tainted, and
# syscall refuses tainted operands; the password itself is never printed
sub tainted { my $v = shift; eval { unlink("/nonexistent-zz" . substr($v, 0, 0)) }; $@ =~ /^Insecure dependency/ ? "tainted" : "clean" }
my @pw = getpwuid(0);
print "name $pw[0]: ", tainted($pw[0]), "\n";
print "password: ", tainted($pw[1]), "\n";
print "gecos: ", tainted($pw[6]), "\n";
print "home: ", tainted($pw[7]), "\n";
print "shell: ", tainted($pw[8]), "\n";
my $n = 20 . substr($pw[8], 0, 0);
eval { syscall($n) };
print $@;
print "untainted syscall: ", (syscall(20) == $$ ? "runs" : "fails"), "\n";
