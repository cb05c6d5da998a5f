# Unicode::Normalize against every conformance line of the Unicode data
# whose characters date from 5.2 or earlier (a fixture the build makes).
use Unicode::Normalize qw(NFC NFD NFKC NFKD checkNFC checkNFD);
my ($fix) = grep { -e $_ } map { "$_/unicore/normtest.txt" } @INC;
die "no normalization fixture on \@INC\n" unless $fix;
open my $fh, '<', $fix or die "$fix: $!";
my ($lines, $bad) = (0, 0);
sub hx { join " ", map { sprintf "%04X", ord } split //, $_[0] }
while (my $line = <$fh>) {
    chomp $line;
    my @c = map { join '', map { chr hex } split / / } split /;/, $line;
    $lines++;
    my @ids = ([1, \&NFC, 0, 1, 2], [3, \&NFC, 3, 4], [2, \&NFD, 0, 1, 2], [4, \&NFD, 3, 4],
               [3, \&NFKC, 0 .. 4], [4, \&NFKD, 0 .. 4]);
    for my $id (@ids) {
        my ($want, $fn, @from) = @$id;
        for my $f (@from) {
            my $got = $fn->($c[$f]);
            next if $got eq $c[$want];
            print "line $lines: ", hx($c[$f]), " gave ", hx($got), "\n" if ++$bad < 10;
        }
    }
    # the quick checks never say no to a text in that form
    $bad++, print "checkNFC no: ", hx($c[1]), "\n" if defined checkNFC($c[1]) && !checkNFC($c[1]);
    $bad++, print "checkNFD no: ", hx($c[2]), "\n" unless checkNFD($c[2]);
}
print "$lines lines, $bad failures\n";
