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
