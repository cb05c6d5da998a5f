# Hostile sizes and exhaustion end in a clean result or a clean error,
# never in a crash: each runs in a child interpreter
sub child { my ($sh) = @_; my $out = `/bin/sh -c '$sh' 2>&1`; ($? >> 8, $? & 127, $out) }
my $z = $^X;

# presizing a hash past what 32 bits can address is skipped
my %h;
keys(%h) = 2**30;
keys(%h) = 2**29;
$h{$_} = $_ for 1 .. 100;
print "presized: ", scalar(keys %h), " keys, sum ", eval { my $s = 0; $s += $_ for values %h; $s }, "\n";
my ($st, $sig, $out) = child(qq{"$z" -e "keys(%h) = 2**31 - 1; \\\$h{a} = 1; print scalar(keys %h)"});
print "largest presize: status $st signal $sig [$out]\n";

# running out of memory: the message and status 1, nothing after it
($st, $sig, $out) = child(qq{ulimit -v 200000; "$z" -e "\\\$_ = q(a) x 1e7; my \@m = /(a)/g"});
print "out of memory: status $st signal $sig [", $out =~ /\AOut of memory!\n\z/ ? "message" : $out, "]\n";

# nesting deeper than the stack allows is an error, not a crash; what
# fits still compiles
for my $n (20_000, 400_000) {
    open my $f, '>', "nest$$.z" or die;
    print $f "{" x $n, "}" x $n, "\n";
    close $f;
    ($st, $sig, $out) = child(qq{"$z" -c nest$$.z});
    $out =~ s/ at nest.*//s;
    $out =~ s/nest\d+\.z/nest.z/;
    $out =~ s/\d+ parser frames/N parser frames/;
    print "$n blocks: status $st signal $sig [$out]\n";
}
unlink "nest$$.z";

# a signal handler that exits ends with its status
pipe(my $r, my $w) or die;
my $pid = fork;
if (!$pid) {
    close $r;
    open STDOUT, '>&', $w or die;
    exec $z, '-e', '$SIG{PIPE} = sub { exit 7 }; syswrite STDOUT, "x\n" for 1 .. 1e5';
    exit 99;
}
close $w;
my $line = <$r>;
close $r;
waitpid($pid, 0);
print "handler exit: first line $line", "status ", $? >> 8, " signal ", $? & 127, "\n";
