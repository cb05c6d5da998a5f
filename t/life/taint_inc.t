# Under -T the library directories are trusted: modules load, and the
# entries of @INC are not tainted
use strict;
use warnings;
require Carp;
require File::Basename;
sub tainted { my $v = shift; !eval { eval("1" . substr($v, 0, 0)); 1 } }
print "taint mode: ${^TAINT}\n";
print "tainted \@INC entries: ", scalar(grep { tainted($_) } @INC), " of ", scalar(@INC), "\n";
print "environment still tainted: ", (tainted($ENV{PATH} // "x") ? "yes" : "no"), "\n";
print "loaded: ", join(" ", sort grep { /^(Carp|File\/Basename|strict|warnings)\.zm$/ } keys %INC), "\n";
