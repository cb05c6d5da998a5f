# the warnings mask caller reports: 12 bytes for the special masks too
sub mask { my @c = caller(0); return unpack("H*", $c[9]) }
print mask(), "\n";
{
    use warnings;
    print mask(), "\n";
    no warnings;
    print mask(), "\n";
}
