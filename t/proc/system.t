#!zarn -w
use strict;
# system, exec, backticks, fork and the wait family, with $? and $!
$| = 1;
my $r = system("sh", "-c", "exit 3");
print "list form: $r $?\n";
$r = system("exit 4 ; true");
print "shell form: $r $?\n";
$r = system("true");
print "direct: $r $?\n";
$r = system('kill -9 $$');
print "killed: ", $? & 127, "\n";
{
    no warnings;
    $r = system("/no/such/program");
    print "cannot start: $r $? ", ($! == 2 ? "ENOENT" : "errno " . ($! + 0)), "\n";
}
{
    local $SIG{__WARN__} = sub { print "warn: $_[0]" };
    $r = system { "/no/such/prog" } "name", "arg";
    print "indirect: $r\n";
}
# arguments with shell metacharacters pass unchanged in the list form
system("printf", "%s|", "a b", "\$HOME", "'q'", "*", "x\ny");
print "\n";

my $out = `echo one; echo two`;
print "scalar backtick: ", join(",", split /\n/, $out), " status $?\n";
my @lines = `printf 'a\nb\nc'`;
print "list backtick: ", scalar(@lines), " last [$lines[-1]]\n";
`sh -c 'exit 5'`;
print "void backtick: $?\n";
my $none = `/no/such/program 2>/dev/null`;
print "missing in shell: ", ($? >> 8), "\n";

my $pid = fork;
if (!$pid) {
    print "child pid ok\n" if $$ != getppid();
    exit 9;
}
my $w = waitpid($pid, 0);
print "waitpid: ", ($w == $pid ? "pid" : "bad"), " ", $? >> 8, "\n";
print "wait none: ", wait(), " $?\n";
print "waitpid 0: ", waitpid(0, 0), "\n";

pipe(my $rd, my $wr) or die;
$pid = fork;
if (!$pid) { close $wr; my $x = <$rd>; exit 0 }
close $rd;
print "running: ", waitpid($pid, 1), " $?\n";
print "kill: ", kill("TERM", $pid), "\n";
waitpid($pid, 0);
print "by signal: ", $? & 127, "\n";
# a negative signal goes to the process group the child leads
pipe($rd, $wr) or die;
$pid = fork;
if (!$pid) { close $rd; setpgrp(0, 0) or exit 2; close $wr; sleep 30; exit 0 }
close $wr;
my $ready = <$rd>;
print "group: ", (getpgrp($pid) == $pid ? "own" : "shared"), " killpg: ", kill(-15, $pid), "\n";
waitpid($pid, 0);
print "group signal: ", $? & 127, "\n";
print "priority: ", (defined(getpriority(0, 0)) ? "ok" : "bad"), " ", setpriority(0, 0, getpriority(0, 0)), "\n";
print "getppid: ", (getppid() > 1 ? "ok" : "bad"), " getpgrp: ", (getpgrp() > 0 ? "ok" : "bad"), "\n";

{
    local $SIG{__WARN__} = sub { print "warn: $_[0]" };
    exec("/no/such/program") or print "exec failed: ", ($! == 2 ? "ENOENT" : $! + 0), "\n";
}
exec("echo", "exec", "ran") or die "exec: $!";
