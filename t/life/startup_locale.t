# The locale named by the environment is in force wherever something
# depends on it, whether that is the first thing a program does or not,
# and a setting that cannot work is reported as the program starts.
delete @ENV{grep { /^(LC_|LANG)/ } keys %ENV};

sub run {
    my ($env, @args) = @_;
    local @ENV{keys %$env} = values %$env;
    my $cmd = join ' ', $^X, map { "'$_'" } @args;
    my $out = `$cmd 2>&1`;
    $out =~ s/^/  /mg;
    printf "%s: exit %d\n%s", join(' ', map { "$_=$env->{$_}" } sort keys %$env) || 'no locale',
        $? >> 8, $out;
}

my $probe = 'use POSIX (); print "utf8locale=${^UTF8LOCALE} all=", POSIX::setlocale(POSIX::LC_ALL()), '
          . '" numeric=", POSIX::setlocale(POSIX::LC_NUMERIC()), "\n"';
for my $env ({}, { LANG => 'C.UTF-8' }, { LC_ALL => 'C.utf8' }, { LANG => 'POSIX' },
             { LANG => 'C.UTF-8', LC_NUMERIC => 'C', LC_TIME => 'POSIX' },
             { LANG => 'C', LC_CTYPE => 'C.UTF-8' }) {
    run($env, '-e', $probe);
}

# the first thing to need the locale, without any module loaded
run({ LANG => 'C.UTF-8' }, '-e', 'print "utf8locale=${^UTF8LOCALE}\n"');
run({ LANG => 'C.UTF-8' }, '-e', 'open my $fh, "<", "/no/such/file" or print "$!\n"');
# the setting is the one the program started with
run({ LANG => 'C.UTF-8' }, '-e', '$ENV{LC_ALL} = "bogus_XX"; print "utf8locale=${^UTF8LOCALE}\n"');
# a die takes its exit status from errno, which looking for the locale leaves alone
run({ LANG => 'C.UTF-8' }, '-e', 'print 0 + $!, "\n"; die "out\n"');
# -C with L asks whether the locale is UTF-8
run({ LANG => 'C.UTF-8' }, '-CSL', '-e', 'print "\x{e9}\n"');
run({ LANG => 'C' }, '-CSL', '-e', 'print "\x{e9}\n"');
# use locale, sprintf and collation
run({ LANG => 'C.UTF-8' }, '-e', 'use locale; print sprintf("%.2f", 1.5), " ", join(",", sort "b", "B", "a"), "\n"');
# settings that cannot work warn at start-up, before the program runs
run({ LC_ALL => 'bogus_XX.NOPE' }, '-e', 'print "ran\n"');
run({ LANG => 'C.UTF-8', LC_MESSAGES => 'nowhere_XX' }, '-e', 'print "ran\n"');
run({ LANG => 'no_SUCH.UTF-8', ZARN_BADLANG => '0' }, '-e', 'print "ran\n"');
