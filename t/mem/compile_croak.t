# A compile that dies part way must give back what it built: the eval's
# source glob, the ops of a construct whose check dies, the finished
# program of an eval whose optimiser dies.
package Dog; our %FIELDS = (name => 1);
package main;

require "./growth.pl";
my $sanitized = sanitized();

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
