#!zarn -w
my %h = (1);
print exists $h{1} ? "yes" : "no", " ", defined $h{1} ? "def" : "undef", "\n";
%h = [1, 2];
my $r = { a => 1, 'b' };
print exists $r->{b} ? "yes" : "no", "\n";
