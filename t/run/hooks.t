# the __WARN__ and __DIE__ hooks
use warnings;
$SIG{__WARN__} = sub { print "caught: $_[0]" };
warn "plain\n";
my $u;
my $v = $u + 1;
{
    local $SIG{__WARN__} = sub { print "local: $_[0]" };
    warn "inside\n";
}
warn "outside\n";
$SIG{__WARN__} = sub { warn "inner: $_[0]" };
warn "nested\n";
$SIG{__WARN__} = 'DEFAULT';
$SIG{__DIE__} = sub { print "die hook: $_[0]" };
eval { die "first\n" };
print "after: $@";
$SIG{__DIE__} = sub { die "replaced: $_[0]" };
eval { die "second\n" };
print $@;
$SIG{__DIE__} = sub { print "depth: $_[0]"; die "again\n" };
eval { die "third\n" };
print $@;
