# Sys::Syslog: the macros, constants with their fallbacks, and messages
# echoed to standard error (LOG_PERROR), which the test reads back.
use Sys::Syslog qw(:standard :macros);
print LOG_UPTO(LOG_ERR), " ", LOG_MASK(LOG_ERR), " ", LOG_UPTO(LOG_DEBUG), " ", LOG_MASK(0), " ", LOG_FAC(LOG_LOCAL0|LOG_ERR), " ",
      LOG_PRI(LOG_LOCAL0|LOG_ERR), " ", LOG_MAKEPRI(LOG_LOCAL0, LOG_ERR), " ", LOG_NTP, " ", LOG_FTP, " ",
      Sys::Syslog::_PATH_LOG(), " ", LOG_INSTALL == LOG_USER ? "fallback" : "own", "\n";
print Sys::Syslog::constant("LOG_AUDIT"), "|", Sys::Syslog::constant("NOPE"), "\n";
eval { Sys::Syslog::LOG_AUDIT() }; print $@;
eval { &Sys::Syslog::LOG_MASK() }; print $@;
my $prog = <<'END';
use Sys::Syslog qw(:standard :macros);
Sys::Syslog::openlog_xs("tst", LOG_PERROR, LOG_USER);
Sys::Syslog::syslog_xs(LOG_ERR, "100% %s");
Sys::Syslog::closelog_xs() for 1, 2;
openlog("tst", "perror", "user");
syslog("err", "n=%d", 5);
$! = 2;
syslog("info|local0", "e=%m %%m");
print STDOUT setlogmask(LOG_UPTO(LOG_ERR)), "\n";
syslog("info", "hidden");
closelog();
eval { syslog("nosuchlevel", "x") }; print STDOUT $@ =~ /invalid level/ ? "bad level croaks\n" : $@;
END
open(my $fh, ">", "syslog_prog_$$.z") or die; print $fh $prog; close $fh;
my $out = `$^X syslog_prog_$$.z 2>&1`;
unlink "syslog_prog_$$.z";
print $out;
