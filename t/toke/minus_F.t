print $F[1];
