my $x = <STDIN;
