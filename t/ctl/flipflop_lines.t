# constant ends of a flip-flop are compared with the input line number
while (my $line = <DATA>) {
    my $a = 1 .. 3;
    my $b = 2 .. 2;
    my $c = 2 ... 2;
    print "[$a|$b|$c]";
}
print "\n";
__DATA__
one
two
three
four
five
