# A module that registers itself as a warnings category: its warnings follow
# the caller's "use warnings" / "no warnings 'Pkg'" / FATAL choices
my $dir = "/tmp/zarn-wreg-$$";
mkdir $dir or die "$dir: $!";
open my $fh, '>', "$dir/WReg.zm" or die $!;
print $fh <<'MOD';
package WReg;
use warnings::register qw(sub);
sub check { warnings::warnif("WReg warned") }
sub check_sub { warnings::warnif("WReg::sub", "sub warned") }
sub on { warnings::enabled() ? "on" : "off" }
1;
MOD
close $fh;
unshift @INC, $dir;
require WReg;
$SIG{__WARN__} = sub { print "warn: $_[0]" };
eval q{
    use warnings;
    print "enabled: ", WReg::on(), "\n";
    WReg::check();
    WReg::check_sub();
    { no warnings 'WReg'; print "off: ", WReg::on(), "\n"; WReg::check(); }
    { no warnings 'WReg::sub'; WReg::check(); WReg::check_sub(); }
    { use warnings FATAL => 'WReg'; eval { WReg::check() }; print "fatal: $@"; }
    1;
} or print "error: $@";
eval q{ no warnings; WReg::check(); print "silent: ", WReg::on(), "\n"; 1 } or print "error: $@";
unlink "$dir/WReg.zm";
rmdir $dir;
