BEGIN { if (ARGC < 2) exit 2 }
$1 == "stop" { exit }
{ n++ }
END { if (n > 3) exit n; print n + 0 }
