# Start-up messages and their exit statuses.
my @cases = (
    [ '', '-Q' ],
    [ '', '-e' ],
    [ '', '-I' ],
    [ '', '-CX -e 1' ],
    [ '', '-C512 -e 1' ],
    [ '', '--foo' ],
    [ '', '-c /dev/null' ],
    [ '', '/no/such/file' ],
    [ 'ZARN_SIGNALS=Safe', '-e 1' ],
    [ 'ZARN_SIGNALS=unsafe', '-e "print qq{ran\n}"' ],
    [ 'ZARN_HASH_SEED=42 ZARN_HASH_SEED_DEBUG=1', '-e 1' ],
    [ '', '-mstrict= -e 1' ],
    [ '', '-M -e 1' ],
);
for my $c (@cases) {
    my ($env, $args) = @$c;
    my $out = `env $env $^X $args 2>&1`;
    $out .= "\n" unless $out =~ /\n\z/;
    print "[$env $args] status ", $? >> 8, ": $out";
}
my $h = `$^X -h`;
print "-h: status ", $? >> 8, ", ", ($h =~ /^\nUsage: \S+ \[switches\] \[--\] \[programfile\] \[arguments\]\n/ ? "usage" : "no usage"), ", ", scalar(() = $h =~ /\n/g), " lines\n";
my $v = `$^X -v`;
print "-v: ", (split /\n/, $v)[1], "\n";
