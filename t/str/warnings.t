#!zarn -w
# the string ops' warnings, each once
my $w;
$w .= $w;
print "[$w]\n";
my $v;
$v .= "x";
my $u;
print "[", uc($u), "]\n";
my $s = "abc";
my $r = substr($s, 4);
print defined($r) ? "defined\n" : "undef\n";
$r = substr($s, -5, 1);
print defined($r) ? "defined\n" : "undef\n";
print substr($s, -5, 2), "|", substr($s, 3), "|\n";
