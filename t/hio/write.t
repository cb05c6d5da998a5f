# write without a format: the handle's format name in the message
use strict;
use warnings;

eval { write; };
print "default: $@";
eval { write(STDERR); };
print "named: $@";
open(my $fh, ">", "/tmp/write-$$.tmp") or die;
eval { write($fh); };
print "lexical: $@";
close $fh;
unlink "/tmp/write-$$.tmp";
{
    local $~ = "NOPE";
    eval { write; };
    print "\$~ set: $@";
}

# printf: its result, a closed handle, and a tied handle's PRINTF
package Tally;
sub TIEHANDLE { bless {}, shift }
sub PRINTF { shift; print "PRINTF(", join("|", @_), ")\n"; "from PRINTF" }

package main;
my $r = printf("%s-%03d|%.2f\n", "x", 7, 2.5);
print "printf: $r\n";
open($fh, ">", "/tmp/write-$$.tmp") or die;
close $fh;
{
    my @w;
    local $SIG{__WARN__} = sub { push @w, @_ };
    $r = printf $fh "lost";
    print "closed: ", defined $r ? "[$r]" : "undef", ", $!\n";
    print "warn: @w";
}
unlink "/tmp/write-$$.tmp";
tie *TALLY, 'Tally';
$r = printf TALLY "%d items", 3;
print "tied: $r\n";
