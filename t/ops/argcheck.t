sub f($$) { 1 }
f(1);
f(1, 2, 3);
close(<FH>);
my @_;
keys 1;
sub g(\@) { 1 }
my $s;
g($s);
sub k(\[$@%]) { 1 }
k(1);
delete f(1, 2);
