# what caller reports about the frames of the running code
sub f { return (caller(0))[3] }
print f(), "\n";
sub g { my @c = caller; return "$c[0] $c[2] " . scalar(@c) }
print g(), "\n";
sub h { return scalar(caller) }
print h(), "\n";
my @none = caller;
print scalar(@none), " ", (defined(scalar(caller)) ? "def" : "undef"), "\n";
sub ctx { return (caller(0))[5] ? "list" : "scalar" }
my @x = ctx();
my $y = ctx();
print "$x[0] $y\n";
sub viaeval { eval { return (caller(0))[3] } }
print viaeval(), "\n";
sub argsflag { return (caller(0))[4] ? "hasargs" : "noargs" }
sub amp { &argsflag }
print argsflag(), " ", amp(), "\n";
sub outer { return inner() }
sub inner { return (caller(1))[3] . " " . (caller(0))[2] }
print outer(), "\n";
sub mask { my @c = caller(0); return length($c[9]) }
print mask(), "\n";
package Other;
sub pk { return scalar(caller) }
package main;
print Other::pk(), "\n";
