our $x = 1;
our @arr = (1, 2, 3);
our %hh = (k => 'old');
sub show { print $x, " ", $arr[1], " ", $hh{k}, " ", exists $hh{new} ? "new" : "none", "\n" }
{
    local $x = 2;
    local $arr[1] = 20;
    local $hh{k} = 'tmp';
    local $hh{new} = 1;
    show();
}
show();
eval {
    local $x = 3;
    local $hh{k} = 'dying';
    die "out\n";
};
print $x, " ", $hh{k}, " ", $@;
our $g = 'a';
sub peek { print $g, "\n" }
{
    local *g;
    $g = 'b';
    peek();
}
peek();
{
    local $/ = undef;
    print defined($/) ? "def" : "undef", "\n";
}
print length($/), "\n";
{
    local @arr = (9);
    print scalar(@arr), "\n";
}
print scalar(@arr), "\n";
{
    delete local $hh{k};
    print exists $hh{k} ? "there" : "gone", "\n";
}
print $hh{k}, "\n";
