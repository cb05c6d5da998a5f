print STDOUT, 1;
