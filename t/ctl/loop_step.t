# A loop body that ends by stepping a lexical counter: the count, the
# value the counter ends with, what the body's lexicals and temporaries
# do each pass, and a pending signal still reaching the loop.
my @log;
my $i = 0;
while ($i < 5) { push @log, $i; $i++ }
my $j = 10;
until ($j <= 7) { my $t = "t$j"; push @log, $t; $j-- }
my $k = 2147483645;
while ($k > 0 && $k < 2147483647) { ++$k }
$k++;
my $m = 0;
for (my $n = 0; $n < 3; $n++) { $m += $n }
my $s = 'a8';
my $c = 0;
while ($c < 3) { $s++; $c++ }
push @log, $k, $m, $s, $c;
{
    package Counter;
    sub TIESCALAR { my $v = $_[1]; bless \$v }
    sub FETCH { ${ $_[0] } }
    sub STORE { push @log, "store $_[1]"; ${ $_[0] } = $_[1] }
}
tie my $t, 'Counter', 0;
while ($t < 2) { $t++ }
print "@log\n";

$SIG{ALRM} = sub { die "alarm\n" };
my $spin = 0;
alarm 1;
eval { while (1) { $spin++ } };
alarm 0;
print "interrupted: $@", $spin > 0 ? "counted\n" : "not counted\n";
