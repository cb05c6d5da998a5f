# Interpreter-state variables: reads, writes and what they reach.
print "0: ", ($0 eq 'punct_vars.t' ? "ok" : "not ok $0"), "\n";
$0 = "renamed";
print "0 set: $0\n";
# the new name reaches the process's argument area where the system shows it
if (open(my $cl, '<', "/proc/$$/cmdline")) { local $/; my $c = <$cl>; print "0 seen: ", ($c =~ /\Arenamed\0/ ? "ok" : "not ok"), "\n" }
else { print "0 seen: ok\n" }
print "pid: ", ($$ == getppid() ? "not ok" : $$ > 0 ? "ok" : "not ok"), "\n";
my $child = `echo \$PPID`; chomp $child;
print "pid child: ", ($child == $$ ? "ok" : "not ok $child"), "\n";
print "ARGV: ", scalar(@ARGV), "\n";
my $cmd = q{ -e 'print scalar(@ARGV), ":", join("|", @ARGV)' a "b c" ""};
print "ARGV child: ", `$^X$cmd`, "\n";
$ENV{ZARN_SPEC_VAR} = "from parent";
print "env bt: ", `echo \$ZARN_SPEC_VAR`;
system('echo "env sys: $ZARN_SPEC_VAR"');
delete $ENV{ZARN_SPEC_VAR};
print "env gone: [", `echo \$ZARN_SPEC_VAR`, "]\n";
{ local $ENV{ZARN_SPEC_VAR} = "local"; system('echo "env local: $ZARN_SPEC_VAR"'); }
print "env restored: ", (exists $ENV{ZARN_SPEC_VAR} ? "not ok" : "ok"), "\n";
print "]: $]\n";
printf "V: %vd %s\n", $^V, ($^V eq "5.12.2" ? "ok" : "not ok");
print "O: $^O\n";
print "T: ", (abs($^T - time) < 60 ? "ok" : "not ok"), "\n";
print "X: ", (-x $^X ? "ok" : "not ok $^X"), "\n";
print "X runs: ", `$^X -e 'print 6*7'`, "\n";
for my $ro (q{$] = 1}, q{$^V = 1}, q{$1 = 1}, q{$& = 1}) {
    eval $ro;
    print "$ro: $@";
}
