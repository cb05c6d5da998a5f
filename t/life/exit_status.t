# The exit status of a program: exit's low 16 bits, and after an uncaught
# die the errno, else the child status shifted down, else 255.
my @cases = (
    [ 'exit 0',                          0 ],
    [ 'exit 1',                          1 ],
    [ 'exit 256',                        0 ],
    [ 'exit 0x1234',                     0x34 ],
    [ 'exit -1',                         255 ],
    [ '$! = 2; die "x\n"',               2 ],
    [ '$! = 0; $? = 0x300; die "x\n"',   3 ],
    [ '$! = 0; $? = 0x12345; die "x\n"', 0x23 ],
    [ '$! = 0; $? = 0; die "x\n"',       255 ],
    [ '$! = 0; $? = 0x80; die "x\n"',    255 ],
    [ 'END { $? = 9 } 1',                9 ],
    [ 'END { print "in end\n" } $! = 5; die "x\n"', 5 ],
    [ 'eval { exit 4 }; print "not here\n"', 4 ],
);
for my $c (@cases) {
    my ($code, $want) = @$c;
    my $out = `$^X -e '$code' 2>/dev/null`;
    my $got = $? >> 8;
    print $got == $want ? "ok" : "not ok ($got, want $want)", " - $code", ($out ne '' ? " [$out]" : ''), "\n";
}
