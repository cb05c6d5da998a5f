# Many package variables by name: each glob's name is shared under its real
# hash, so creating and finding them stays linear
no strict 'refs';
my $n = 50000;
${"Many::v$_"} = $_ for 1 .. $n;
my $sum = 0;
$sum += ${"Many::v$_"} for 1 .. $n;
print "sum $sum\n";
print "globs ", scalar(grep { /^v\d+$/ } keys %Many::), "\n";
print "name ", *{"Many::v12345"}{NAME}, " package ", *{"Many::v12345"}{PACKAGE}, "\n";
delete $Many::{v1};
print "deleted ", (exists $Many::{v1} ? "no" : "yes"), ", kept ", (defined ${"Many::v2"} ? "yes" : "no"), "\n";
