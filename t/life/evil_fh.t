#!zarn -w
# Misused handles: the warning names the operation, the state and the handle.
open FH, '<', '/dev/null' or die; close FH;
print FH "x";
my $l = <FH>;
printf FH "%s", 1;
my $r = -r FH;
my $e = eof FH;
open my $out, '>', '/dev/null' or die;
my $in = <$out>;
print STDIN "x";
print NEVER "x";
opendir D, '.' or die;
print D "x";
closedir D;
{
    no warnings 'closed';
    print FH "quiet";
}
{
    no warnings 'io';
    print STDIN "quiet";
}
close FH;
binmode FH;
socket(S, 2, 1, 0) or die "socket: $!"; close S;
send(S, "x", 0);
print "done\n";
