# ZARN5OPT adds switches before the command line's; only some are allowed.
for my $opt ('-w', 'w', '-Mstrict', '-l -w', '-e 1', '-x', '-T', '-i', '-W -X') {
    my $out = `env ZARN5OPT='$opt' $^X -e 'print defined \$^W ? "W=\$^W" : "", "|"; \$x = 1; print "ran\\n"' 2>&1`;
    print "[$opt] status ", $? >> 8, ": $out";
}
