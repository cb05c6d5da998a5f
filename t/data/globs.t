our $x = 1;
our @x = (1, 2);
our %x = (k => 'v');
sub x { "sub" }
print ref(*x{SCALAR}), " ", ref(*x{ARRAY}), " ", ref(*x{HASH}), " ", ref(*x{CODE}), " ", ref(*x{GLOB}), "\n";
print defined(*nowhere{ARRAY}) ? "arr" : "noarr", " ", ref(*nowhere{SCALAR}), " ", defined(*x{BOGUS}) ? "b" : "nob", "\n";
print *x{NAME}, " ", *x{PACKAGE}, "\n";
*y = \@x;
our @y;
print scalar(@y), "\n";
push @y, 3;
print scalar(@x), "\n";
*z = *x;
our $z;
print $z, "\n";
{
    local *x;
    print defined($x) ? "def" : "undef", " ", scalar(@x), "\n";
}
print $x, " ", scalar(@x), "\n";
undef *z;
print defined($z) ? "def" : "undef", " ", $x, "\n";
${"sym"} = 4;
@{"sym"} = (5, 6);
our ($sym, @sym);
print $sym, " ", scalar(@sym), " ", ${"main::sym"}, "\n";
my $name = "x";
print ${$name}, " ", ${*{"main::$name"}{ARRAY}}[1], "\n";
