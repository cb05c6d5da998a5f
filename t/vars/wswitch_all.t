# Under -W every warning is on, whatever $^W or "no warnings" say.
$SIG{__WARN__} = sub { print "warn: $_[0]" };
print "W: $^W\n";
$^W = 0;
{ no warnings; my $x; my $y = "a" . $x; }
print "W after: $^W\n";
