# Under -X every warning is off, whatever $^W or "use warnings" say.
$SIG{__WARN__} = sub { print "warn: $_[0]" };
print "W: $^W\n";
$^W = 1;
{ use warnings; my $x; my $y = "a" . $x; }
print "W after: $^W\n";
