# the pragma is lexical: it ends with its block
my $x = 7;
{
    use integer;
    print $x / 2, " ", -7 % 3, " ", ~0, "\n";
    {
        no integer;
        print $x / 2, "\n";
    }
    print $x / 2, "\n";
}
print $x / 2, " ", -7 % 3, " ", ~0, "\n";
