# die with a reference keeps it in $@; the __DIE__ hook sees each message
my $obj = bless { code => 42 }, "Err";
eval { die $obj };
print ref($@), " ", $@->{code}, "\n";
{
    local $SIG{__DIE__} = sub { print "hook: $_[0]" };
    eval { die "x\n" };
    print "after: $@";
}
eval { die "plain\n" };
print "no hook: $@";
