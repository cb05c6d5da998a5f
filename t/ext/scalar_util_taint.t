# tainted and dualvar under taint checks
use Scalar::Util qw(tainted dualvar);
my $path = $ENV{PATH};
print tainted($path), tainted("plain"), " ";
print tainted(dualvar(1, $path)), tainted(dualvar(1, "clean")), "\n";
my ($clean) = $path =~ /^(.*)$/s;
print tainted($clean), "\n";
