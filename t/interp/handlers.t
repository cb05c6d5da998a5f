BEGIN {
    $^H{charnames} = sub { $_[0] eq "SNOWMAN" ? "\x{2603}" : "?" };
    $^H |= 0x20000;
}
print ord("\N{SNOWMAN}"), $/;
BEGIN {
    $^H{q} = sub { my ($text, $value, $type) = @_; "<$value:$type>" };
    $^H |= 0x8000;
}
my $x = 1;
print "a${x}b", $/;
