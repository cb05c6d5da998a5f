#!zarn -w
# Under -w the one-shot functions report calls that look like method calls;
# the digest is of all the arguments all the same.
require Digest::MD5;
print Digest::MD5::md5_hex("Digest::MD5", "x"), "\n";
my $o = Digest::MD5->new;
print length(Digest::MD5::md5_base64($o)), "\n";
print length(Digest::MD5::md5($o, "y")), "\n";
print length(Digest::MD5::md5(\"x")), "\n";
print Digest::MD5::md5_hex("Digest::MD", "5x"), "\n";   # not the class name: no warning
{
    no warnings;
    local $^W = 0;
    print Digest::MD5::md5_hex("Digest::MD5", "x"), "\n";
}
