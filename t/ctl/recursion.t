#!zarn -w
# the deep-recursion warning fires when the depth reaches 100, once per climb
sub deep { my $n = shift; deep($n - 1) if $n > 0 }
deep(150);
deep(50);
deep(120);
my $anon;
$anon = sub { my $n = shift; $anon->($n - 1) if $n > 0 };
$anon->(100);
print "done\n";
