use warnings;
my @a = (1, 2, 3);
splice(@a, 10);
my $h = { 1 };
my $o = bless {}, '';
print ref($o), "\n";
sub K () { 3 }
undef &K;
my $fh = *STDOUT{FILEHANDLE};
my $u;
my @l = @$u;
my %hh = (1);
{
    no warnings;
    splice(@a, 10);
    my %quiet = (1);
}
print "end\n";
