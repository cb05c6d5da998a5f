# A loop whose test and body are only comparisons of lexicals and
# constants still reaches a point where a pending signal is delivered.
$SIG{ALRM} = sub { die "alarm\n" };
my ($i, $x) = (0, 0.5);
for my $loop ('while block', 'statement modifier', 'until') {
    alarm 1;
    eval {
        if ($loop eq 'while block') { while ($i < 10) { } }
        elsif ($loop eq 'statement modifier') { 1 while $x <= 4.0 && $i < 10 }
        else { $x = $x * 1 until $x > 1 || $i == 1 }
    };
    alarm 0;
    print "$loop: $@";
}

# loops of calls whose bodies start by taking their arguments
sub two { my ($a, $b) = @_; return $a + $b }
sub one { my $n = shift; return $n }
for my $loop ('list unpack', 'shift') {
    alarm 1;
    my $s = 0;
    eval {
        if ($loop eq 'list unpack') { $s = two($s, 1) while 1 }
        else { $s = one($s) while 1 }
    };
    alarm 0;
    print "$loop: $@";
}

# a counted loop whose body is one assignment runs as a single step
for my $loop ('range body', 'range body of a sum') {
    alarm 1;
    my $s = 0;
    eval {
        if ($loop eq 'range body') { for my $i (1 .. 2_000_000_000) { $s = $i } }
        else { for my $i (1 .. 2_000_000_000) { $s = $s + $i } }
    };
    alarm 0;
    print "$loop: $@";
}

# a handler that returns: each signal is taken once, before the next step,
# and the loop goes on where it was
my @seen;
our $k;
$SIG{USR1} = sub { push @seen, $k };
for $k (1 .. 40) {
    kill USR1 => $$ if $k % 10 == 0;
}
print "taken at: @seen\n";
