# $! is a dual value tied to the system error; %! names it through Errno.
use Errno qw(ENOENT EACCES);
open(my $fh, '<', '/no/such/file/here') and print "not ok: opened\n";
print "num: ", ($! == ENOENT ? "ok" : "not ok " . ($!+0)), "\n";
print "str: $!\n";
my $copy = $!;
print "copy: ", ($copy == ENOENT ? "ok" : "not ok"), " $copy\n";
print "ENOENT set: ", ($!{ENOENT} ? "ok" : "not ok"), "\n";
print "EACCES unset: ", ($!{EACCES} ? "not ok" : "ok"), "\n";
print "exists: ", (exists $!{ENOENT} ? 1 : 0), (exists $!{NOSUCHNAME} ? 1 : 0), "\n";
$! = EACCES;
print "assigned: ", ($! == EACCES ? "ok" : "not ok"), " $!\n";
{ my @w; local $SIG{__WARN__} = sub { push @w, @_ }; use warnings; $! = "abc"; print "non-number: ", $! + 0, " ", scalar(@w), "\n"; }
$! = 0;
print "zero: [", $! + 0, "] [$!]\n";
{ local $! = ENOENT; print "local: $!\n"; }
print "restored: [", $! + 0, "]\n";
# $@: set by die in eval, cleared by a successful eval, restored by local
eval { die "boom\n" };
print "die: $@";
eval { die { code => 7 } };
print "ref: $@->{code}\n";
eval { 1 };
print "cleared: [", $@, "]\n";
$@ = "outer\n";
{ local $@; eval { die "inner\n" }; print "inner: $@"; }
print "after local: $@";
