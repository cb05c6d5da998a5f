$1 == 1 { print "num" }
$1 == "a" { print "str" }
x ~ "a" { print x }
x !~ /a/ && n + 0 < m { print n }
{ for (i = 1; i <= lim; i++) s = s $i }
