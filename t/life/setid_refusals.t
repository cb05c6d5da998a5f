# Running set-id, the switches that take code, paths or the debugger from the
# caller are refused, and so is a program read from standard input.  Needs
# root (to make a set-uid copy) and setpriv (to run it as another user).
my ($setpriv) = map { "$_/setpriv" } grep { -x "$_/setpriv" } split /:/, $ENV{PATH} || "/usr/bin:/bin";
if ($> != 0 || !$setpriv) { print "skipped: needs root and setpriv\n"; exit 0 }
my $dir = "/tmp/zarn-setid-$$";
mkdir $dir, 0755 or die "$dir: $!";
system("cp", $^X, "$dir/zarn") == 0 or die "copy failed";
chmod 04755, "$dir/zarn" or die "chmod: $!";
open my $p, '>', "$dir/prog.z" or die; print $p "print qq(program ran, taint \${^TAINT}\\n);\n"; close $p;
chmod 0644, "$dir/prog.z";
my @cases = (
    ['-e', q{print 1}],
    ['-d', "$dir/prog.z"],
    ['-Ifoo', "$dir/prog.z"],
    ['-Mstrict', "$dir/prog.z"],
    ['-s', "$dir/prog.z"],
    ['-x', "$dir/prog.z"],
    ['<', "$dir/prog.z"],
    ['', "$dir/prog.z"],
);
for my $c (@cases) {
    my ($sw, $arg) = @$c;
    my $cmd = $sw eq '<' ? "$setpriv --reuid=65534 --regid=65534 --clear-groups $dir/zarn < $arg"
            : "$setpriv --reuid=65534 --regid=65534 --clear-groups $dir/zarn $sw '$arg'";
    my $out = `$cmd 2>&1`;
    $out =~ s/\Q$dir\E/DIR/g;
    printf "%-9s %s", ($sw eq '' ? 'plain' : $sw), $out;
}
system("rm", "-rf", $dir);
