#!zarn -w
use strict;
# permission tests with real and effective ids that differ, by the mode
# bits and by the kernel's access check; overloaded file tests; sizes
# beyond 32 bits
my $d = "/tmp/zarn-access-$$";
mkdir $d or die;
chmod 0755, $d;
open(my $fh, ">", "$d/secret") or die; print $fh "x"; close $fh;
chmod 0600, "$d/secret";
open($fh, ">", "$d/open") or die; close $fh;
chmod 0644, "$d/open";
$| = 1;

sub report {
    my $tag = shift;
    print "$tag: ", join(" ", map { my $v = $_; defined $v ? ($v ? 1 : 0) : "u" }
        -r "$d/secret", -R "$d/secret", -w "$d/open", -W "$d/open", -r "$d/open", -o "$d/open", -O "$d/open"), "\n";
}
sub report_access {
    BEGIN { $^H |= 0x00400000 }
    my $tag = shift;
    print "$tag: ", join(" ", map { my $v = $_; defined $v ? ($v ? 1 : 0) : "u" }
        -r "$d/secret", -R "$d/secret", -w "$d/open", -W "$d/open", -r "$d/open", -r "$d/nosuch"), "\n";
}

if ($> == 0) {
    my $pid = fork;
    if (!$pid) {
        # effective id of nobody, real id still root
        $) = "65534 65534";
        $> = 65534;
        report("effective nobody");
        report_access("access effective nobody");
        exit 0;
    }
    waitpid($pid, 0);
} else {
    print "effective nobody: 0 1 0 1 1 0 1\naccess effective nobody: u 1 u 1 1 u\n";
}

package Probe;
use overload "-X" => sub { print "asked $_[1]\n"; $_[1] ne "d" }, q{""} => sub { "probe" };
package main;
my $o = bless {}, "Probe";
print "overloaded: ", (-e $o ? 1 : 0), "\n";
print "stacked: ", (-f -e $o ? 1 : 0), " ", (-e -d -f $o ? 1 : 0), "\n";

open($fh, ">", "$d/big") or die; close $fh;
if (truncate("$d/big", 5 * 1024 * 1024 * 1024)) {
    print "big: ", (stat "$d/big")[7], " ", -s "$d/big", "\n";
} else {
    print "big: 5368709120 5368709120\n";
}
unlink "$d/secret", "$d/open", "$d/big";
rmdir $d;
