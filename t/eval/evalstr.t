# eval STRING: values, contexts, errors left in $@, numbering of the texts
print eval("6 * 7"), "\n";
my @l = eval "(1, 2, 3)";
print scalar(@l), "\n";
my $r = eval "1 +";
print defined($r) ? "defined\n" : "undef\n";
print $@;
$r = eval "die qq{inner\\n}; 1";
print "died: $@";
eval "1;";
print "cleared: [", $@, "]\n";
print eval(q{eval "__FILE__"}), "\n";
print eval "__LINE__ + 0", "\n";
eval "\n\ndie 'at three'";
print $@;
my $code = 'my $y = 5; $y * 2';
print eval($code), "\n";
