# write without a format: the handle's format name in the message
use strict;
use warnings;

eval { write; };
print "default: $@";
eval { write(STDERR); };
print "named: $@";
open(my $fh, ">", "write.tmp") or die;
eval { write($fh); };
print "lexical: $@";
close $fh;
unlink "write.tmp";
{
    local $~ = "NOPE";
    eval { write; };
    print "\$~ set: $@";
}
