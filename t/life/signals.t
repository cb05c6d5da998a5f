#!zarn -w
# %SIG: handlers run between ops, after the sending statement; arrivals
# of one signal before delivery are coalesced; names are checked.
my @log;
$SIG{USR1} = sub { push @log, "got $_[0]" };
kill USR1 => $$;
push @log, "after kill";
print "@log\n";

@log = ();
{
    # blocked arrivals stay pending and are delivered as one call
    local $SIG{USR2} = sub { push @log, "usr2" };
    my $n = 0;
    kill USR2 => $$ for 1 .. 3;
    $n++ for 1 .. 10;
}
print scalar(@log) >= 1 ? "usr2 delivered\n" : "usr2 lost\n";

$SIG{USR1} = 'IGNORE';
kill USR1 => $$;
print "ignored\n";

$SIG{ALRM} = sub { die "timeout\n" };
alarm 1;
eval { 1 while 1 };
alarm 0;
print "alarm: $@";

# a handler named by a sub that does not exist warns and is ignored
$SIG{HUP} = 'no_such_sub';
kill HUP => $$;
print "survived HUP\n";

$SIG{NOSUCHSIG} = sub { };
eval { $SIG{__FOO__} = sub { } };
print "hook: $@";
local $SIG{__WARN__} = sub { print "warned: $_[0]" };
warn "through the hook\n";
