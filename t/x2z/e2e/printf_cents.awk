# fractions round as the C library rounds the nearest double
{ printf "%.2f %.3f\n", $1, $1 }
