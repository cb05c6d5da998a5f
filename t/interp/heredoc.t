$x = "v";
print <<EOT;
a $x \U$x\E ${x}s
\tb \x41
EOT
print <<'E';
no $x\t
E
print <<"Q" . "after\n";
\Qa.b\E
Q
