# Devel::DProf: the profile file of -d:DProf, buffered and unbuffered,
# across die, goto, fork and write failures.
(my $tool = __FILE__) =~ s{[^/]+$}{dprof_check.py};
chomp(my $cwd = `pwd`);
$tool = "$cwd/$tool" if $tool !~ m{^/};
my $zarn = $^X =~ m{^/} ? $^X : "$cwd/$^X";
my $dir = "/tmp/zarn-dprof-$$";
mkdir $dir or die "$dir: $!";
chdir $dir or die;
END { chdir "/"; if (opendir(my $d, $dir)) { unlink map { "$dir/$_" } grep { !/^\.\.?$/ } readdir $d; rmdir $dir } }

sub slurp { open(my $f, "<", $_[0]) or return "(no file)\n"; local $/; <$f> }
sub prof {
    my ($env, $code) = @_;
    unlink "p.out";
    open(my $s, ">", "prog.z") or die;
    print $s $code;
    close $s;
    my $err = `$env ZARN_DPROF_OUT_FILE_NAME=p.out $zarn -d:DProf prog.z 2>&1`;
    print "stderr: $err" if length $err;
    return slurp("p.out");
}
sub records {
    my ($text) = @_;
    my ($part2) = $text =~ /^(PART2\n.*)/ms;
    return join "", grep { !/^@/ } split /^/, $part2 // "";
}

print "--- without -d\n";
open(my $nd, ">", "nod.z") or die;
print $nd 'eval { require Devel::DProf }; print $@;';
close $nd;
print `$zarn nod.z`;

print "--- unbuffered calls\n";
my $p = prof("ZARN_DPROF_BUFFER=0", 'sub f {1} f(); f();');
my @l = split /\n/, $p;
print "$_\n" for @l[0 .. 3, 5];
print "line5 ", ($l[4] =~ /^\$over_utime=-?\d+; \$over_stime=-?\d+; \$over_rtime=-?\d+;$/ ? "ok" : $l[4]), "\n";
(my $m = $l[7]) =~ s/ +$//;
print "$m\n";
print records($p);
print "unbuffered write lines: ", ($p =~ /Devel::DProf::write/ ? "yes" : "no"), "\n";

print "--- die\n";
print records(prof("ZARN_DPROF_BUFFER=0", 'sub g { die "x\n" } eval { g() }'));
print "--- die through two subs\n";
print records(prof("ZARN_DPROF_BUFFER=0", 'sub in { die "x\n" } sub out { in() } eval { out() }; out2(); sub out2 { 1 }'));

print "--- goto and an anonymous sub\n";
print records(prof("ZARN_DPROF_BUFFER=0", 'sub t { 5 } sub sg { goto &t } my $r = sg(); my $a = sub { $r }; $a->();'));

print "--- results and context pass through\n";
prof("", 'sub l { (1, 2, 3) } sub w { wantarray ? "list" : defined(wantarray) ? "scalar" : "void" } my @a = l(); my $n = l(); my @c = (w(), scalar(w())); w(); open(my $o, ">", "res"); print $o "@a $n @c\n";');
print slurp("res");

print "--- buffered profile\n";
prof("", 'sub a { $_[0] > 0 ? a($_[0] - 1) : 0 } sub b { my $x = 0; $x += $_ for 1 .. 200; $x } for (1 .. 3000) { a(3); b() } sub t { 1 } sub g { goto &t } g();');
print `python3 $tool p.out buffered`;
print "small buffer: ";
prof("ZARN_DPROF_BUFFER=50", 'sub a { 1 } a() for 1 .. 500; sub d { die "z\n" } eval { d() } for 1 .. 5;');
print `python3 $tool p.out buffered`;
print "negative buffer flushes every mark: ";
prof("ZARN_DPROF_BUFFER=-3", 'sub a { 1 } a() for 1 .. 50;');
print `python3 $tool p.out buffered`;
print "unbuffered: ";
prof("ZARN_DPROF_BUFFER=0", 'sub a { 1 } a() for 1 .. 50;');
print `python3 $tool p.out unbuffered`;

print "--- fork: the child writes nothing\n";
prof("", 'sub c { 1 } sub p { 2 } my $pid = fork; if (!$pid) { c() for 1 .. 2000; exit 0 } waitpid($pid, 0); p();');
print `python3 $tool p.out buffered`;
prof("ZARN_DPROF_BUFFER=0", 'sub c { 1 } sub p { 2 } my $pid = fork; if (!$pid) { c() for 1 .. 20; exit 0 } waitpid($pid, 0); p();');
print `python3 $tool p.out unbuffered`;

print "--- write failure is reported once\n";
open(my $s, ">", "prog.z") or die;
print $s 'sub f { 1 } f() for 1 .. 10;';
close $s;
# the header flush already fails, while the library is being loaded
(my $full = `ZARN_DPROF_BUFFER=0 ZARN_DPROF_OUT_FILE_NAME=/dev/full $zarn -d:DProf prog.z 2>&1`) =~ s/ at \S+ line \d+\.$//mg;
print $full;
print "status ", $? >> 8, "\n";
print `ZARN_DPROF_OUT_FILE_NAME=/nonexistent/dir/p.out $zarn -d:DProf -e 'sub f { 1 } END { f() }' 2>&1`;
print "status ", $? >> 8, "\n";
