# POSIX constants: the host's values, the computed ones, the missing
# names and the export tags
use strict;
use POSIX ();

my @names = qw(EINTR ENOSYS EAGAIN EDEADLK ELOOP EINPROGRESS SIGCHLD SIGCONT SIGSTOP
               WNOHANG WUNTRACED TCSANOW TCSADRAIN TCSAFLUSH VMIN VEOL NCCS PATH_MAX BUFSIZ
               L_tmpnam TMP_MAX RAND_MAX MB_LEN_MAX MSG_EOR EAI_AGAIN NAME_MAX EOF NULL
               INT_MIN CHAR_MIN SA_NOCLDSTOP SA_SIGINFO SA_RESTART SA_RESETHAND UINT_MAX
               _POSIX_JOB_CONTROL _POSIX_SAVED_IDS SIGRTMIN SIGRTMAX SIG_DFL SIG_IGN SIG_ERR
               DBL_DIG FLT_RADIX LDBL_MANT_DIG);
for my $n (@names) {
    no strict 'refs';
    print "$n=", &{"POSIX::$n"}(), "\n";
}
printf "LDBL_EPSILON %s\n", POSIX::LDBL_EPSILON() == 2**-63 ? "2**-63" : POSIX::LDBL_EPSILON();
print "HUGE_VAL ", (POSIX::HUGE_VAL() == 9**9**9 ? "inf" : "finite"), "\n";
print "DBL_MAX ", (POSIX::DBL_MAX() == 2**1023 * (2 - 2**-52) ? "exact" : "wrong"), "\n";
print "DBL_MIN ", (POSIX::DBL_MIN() == 2**-1022 ? "exact" : "wrong"), "\n";
print "DBL_EPSILON ", (POSIX::DBL_EPSILON() == 2**-52 ? "exact" : "wrong"), "\n";
print "FLT_MAX ", (POSIX::FLT_MAX() == 2**127 * (2 - 2**-23) ? "exact" : "wrong"), "\n";
print "FLT_MIN ", (POSIX::FLT_MIN() == 2**-126 ? "exact" : "wrong"), "\n";
print "FLT_EPSILON ", (POSIX::FLT_EPSILON() == 2**-23 ? "exact" : "wrong"), "\n";
print "FLT_ROUNDS ", POSIX::FLT_ROUNDS(), "\n";
print "CLK_TCK ", POSIX::CLK_TCK(), " MB_CUR_MAX ", (POSIX::MB_CUR_MAX() >= 1 ? "set" : "unset"), "\n";

# missing names: the vendor text, from constant() and from a call
print POSIX::constant("EPROCLIM"), "|", POSIX::constant("NOPE"), "\n";
my $m = $ExtUtils::Constant::ProxySubs::Missing{POSIX};
print "missing: ", join(",", sort keys %$m), "\n";
for my $n (qw(ARG_MAX LDBL_MAX L_tmpname)) {
    no strict 'refs';
    eval { &{"POSIX::$n"}() };
    print $@;
}
eval { POSIX::constant() }; print $@;

# read-only, and inlined where the program names them
my $r = \POSIX::EINTR();
eval { $$r = 1 }; print $@;
{
    package T; use POSIX qw(:errno_h :signal_h);
    print "imported: ", EAGAIN + SIGCHLD, " ", defined(&T::sigaction) ? 1 : 0, "\n";
}

# C-only names and the built-in names
for my $f (qw(malloc strcat setjmp tmpfile)) {
    no strict 'refs';
    eval { &{"POSIX::$f"}() };
    print $@;
}
print "default exports: ", (grep({ $_ eq 'printf' || $_ eq 'open' } @POSIX::EXPORT) ? "built-ins" : "no built-ins"),
      ", ", scalar(grep { $_ eq 'floor' } @POSIX::EXPORT), "\n";
print "tags: ", join(" ", map { scalar @{$POSIX::EXPORT_TAGS{$_}} ? $_ : () }
                         qw(errno_h fcntl_h float_h limits_h locale_h math_h signal_h stdio_h
                            stdlib_h string_h sys_stat_h sys_wait_h termios_h time_h unistd_h)), "\n";
for my $pair ([signal_h => 'SIGRTMIN'], [signal_h => 'SA_RESTART'], [limits_h => 'NAME_MAX'],
              [math_h => 'floor'], [time_h => 'strftime'], [fcntl_h => 'O_CREAT']) {
    my ($tag, $name) = @$pair;
    print "$tag has $name: ", (grep { $_ eq $name } @{$POSIX::EXPORT_TAGS{$tag}}) ? 1 : 0, "\n";
}
