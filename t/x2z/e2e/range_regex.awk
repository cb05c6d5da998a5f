/^bob/,/^dave/ { print NR ": " $1 }
$1 ~ /^a/ { a++ }
END { print "a-lines", a }
