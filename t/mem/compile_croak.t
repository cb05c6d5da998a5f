# A compile that dies part way must give back what it built: the eval's
# source glob, the ops of a construct whose check dies, the finished
# program of an eval whose optimiser dies.
package Dog; our %FIELDS = (name => 1);
package main;

sub pages {
    open my $f, '<', '/proc/self/statm' or die "statm: $!";
    my @f = split ' ', scalar <$f>;
    close $f;
    return $f[1];
}

# Under the address sanitizer freed memory stays in its quarantine, so the
# process size says nothing there; its leak check at exit judges instead.
my $sanitized = do {
    open my $m, '<', '/proc/self/maps' or die "maps: $!";
    grep /libasan/, <$m>;
};

my @cases = (
    [ 'dying BEGIN',         'BEGIN { die "stop\n" }' ],
    [ 'exists on a scalar',  'exists $x; 1' ],
    [ 'delete on a scalar',  'delete $x; 1' ],
    [ 'unknown class field', 'my Dog $spot; my $v = $spot->{nofield}; 1' ],
);
for my $c (@cases) {
    my ($name, $code) = @$c;
    eval $code for 1 .. 300;
    my ($err) = split /\n/, $@;
    $err =~ s/ at \(eval \d+\) line \d+\.$//;
    my $before = pages();
    eval $code for 1 .. 10000;
    my $grown = $sanitized ? 0 : pages() - $before;
    print "$name: $err: ", ($grown < 16 ? "ok" : "grew by $grown pages"), "\n";
}
my $globs = grep /^_<\(eval/, keys %main::;
print "source globs left: $globs\n";
