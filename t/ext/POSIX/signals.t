# POSIX signals: signal sets, the mask calls, sigaction through %SIG
use strict;
use warnings;
no warnings "numeric";   # signal names go through the number first
use POSIX qw(:signal_h);

# sets
my $s = POSIX::SigSet->new(SIGUSR1, SIGINT);
print "members: ", join("", map { $s->ismember($_) } SIGUSR1, SIGINT, SIGTERM), "\n";
print "add/del: ", $s->addset(SIGTERM), " ", $s->delset(SIGINT), " ",
      join("", map { $s->ismember($_) } SIGUSR1, SIGINT, SIGTERM), "\n";
print "fill/empty: ", $s->fillset, " ", $s->ismember(SIGHUP), " ", $s->emptyset, " ", $s->ismember(SIGHUP), "\n";
print "bad signal: ", defined($s->addset(999)) ? "defined" : "undef", " errno ", ($! == POSIX::EINVAL() ? "EINVAL" : $! + 0), "\n";
{
    package My::Set; our @ISA = ('POSIX::SigSet');
}
my $sub = My::Set->new(SIGHUP);
print "subclass new: ", ref($sub), "\n";
my $blessed = bless POSIX::SigSet->new(SIGHUP), 'My::Set';
print "subclass method: ", $blessed->ismember(SIGHUP), "\n";

# a blocked signal stays pending even when ignored
$SIG{USR1} = "IGNORE";
my $old = POSIX::SigSet->new;
print "block: ", sigprocmask(SIG_BLOCK, POSIX::SigSet->new(SIGUSR1), $old), " was ", $old->ismember(SIGUSR1), "\n";
kill "USR1", $$;
my $p = POSIX::SigSet->new;
print "pending: ", sigpending($p), " ", $p->ismember(SIGUSR1), $p->ismember(SIGTERM), "\n";
print "unblock: ", sigprocmask(SIG_UNBLOCK, POSIX::SigSet->new(SIGUSR1)), "\n";
print "query: ", sigprocmask(SIG_BLOCK, undef, $old), " ", $old->ismember(SIGUSR1), "\n";

# sigaction: install, report, names, immediate and deferred handlers
my @got;
print "install: ", sigaction(SIGUSR1, POSIX::SigAction->new(sub { push @got, "immediate $_[0]" })), "\n";
kill "USR1", $$;
my $o = {};
print "report: ", sigaction(SIGUSR1, undef, $o), " SAFE=$o->{SAFE} MASK=", ref($o->{MASK}),
      " HANDLER=", ref($o->{HANDLER}), " SIGINFO=", ($o->{FLAGS} & SA_SIGINFO) ? 1 : 0, "\n";
my $act = POSIX::SigAction->new(sub { push @got, "safe $_[0]" }, POSIX::SigSet->new(SIGINT), SA_RESTART);
$act->safe(1);
print "by name: ", sigaction("SIGUSR2", $act), " ", sigaction("USR2", undef, $o), " SAFE=$o->{SAFE}",
      " RESTART=", ($o->{FLAGS} & SA_RESTART) ? 1 : 0, " INT in mask=", $o->{MASK}->ismember(SIGINT), "\n";
kill "USR2", $$;
print "got: @got\n";
my $keep = POSIX::SigSet->new;
$o = { MASK => $keep };
sigaction(SIGUSR2, undef, $o);
print "mask kept: ", ($o->{MASK} == $keep ? 1 : 0), " ", $keep->ismember(SIGINT), "\n";
$o = { MASK => "not a set" };
sigaction(SIGUSR2, undef, $o);
print "mask made: ", ref($o->{MASK}), "\n";
print "ignore: ", sigaction(SIGUSR2, POSIX::SigAction->new("IGNORE")), " \$SIG=$SIG{USR2}\n";
kill "USR2", $$;
print "default: ", sigaction(SIGUSR2, POSIX::SigAction->new("DEFAULT"), $o), " old=$o->{HANDLER} now=$SIG{USR2}\n";
print "nothing: ", defined(sigaction(SIGUSR2, undef)) ? "defined" : "undef", "\n";

# refusals
{
    my @w;
    local $SIG{__WARN__} = sub { push @w, $_[0] };
    print "unknown name: ", defined(sigaction("NOSUCH", undef)) ? "defined" : "undef", "\n";
    { no warnings 'signal'; sigaction("SIGNOSUCH", undef); }
    print "beyond NSIG: ", defined(sigaction(66, undef)) ? "defined" : "undef", "\n";
    { no warnings; sigaction(67, undef); }
    print "NSIG itself: ", defined(sigaction(65, POSIX::SigAction->new(sub {}))) ? "defined" : "undef",
          " errno ", ($! == POSIX::EINVAL() ? "EINVAL" : $! + 0), " %SIG entry ", (defined $SIG{IOT} ? "set" : "untouched"), "\n";
    print "warned: $_" for @w;
}
for my $code (
    sub { sigaction(-1, undef) },
    sub { sigaction(SIGUSR1, undef, []) },
    sub { sigaction(SIGUSR1, {HANDLER => 'IGNORE'}) },
    sub { sigaction(SIGUSR1, bless({}, 'POSIX::SigAction')) },
    sub { sigaction(SIGUSR1) },
    sub { POSIX::SigSet::addset(1, 2) },
    sub { POSIX::SigSet::ismember(bless(\(my $x = 1234), 'POSIX::SigSet'), 1) },
    sub { POSIX::SigSet::DESTROY(1) },
    sub { sigprocmask(SIG_BLOCK, bless({}, 'My::Set')) },
    sub { sigprocmask(SIG_BLOCK, undef, 5) },
    sub { sigpending(5) },
    sub { sigsuspend() },
) {
    eval { $code->() };
    print $@;
}
# a forged set dies quietly
{ my $f = bless \(my $y = 99), 'POSIX::SigSet'; }

# sigsuspend waits with the given mask and returns after a handler
$SIG{ALRM} = sub { push @got, "alarm" };
sigprocmask(SIG_BLOCK, POSIX::SigSet->new(SIGALRM));
alarm 1;
my $r = sigsuspend(POSIX::SigSet->new);
print "suspend: ", defined($r) ? $r : "undef", " ", ($! == POSIX::EINTR() ? "EINTR" : $! + 0), " $got[-1]\n";
