# Dizer::Izoz: dumps at indent 2 with the caller's indent kept, raw
# reference counts, the run-loop switch and the malloc stubs.
use Dizer::Izoz;
use Dizer::Izoz qw(CvGV runops_debug mstat fill_mstats mstats_fillhash mstats2hash);

my $zarn = $^X;
sub run {
    my ($code) = @_;
    my $out = `$zarn -e '$code' 2>&1`;
    $out =~ s/0x[0-9a-f]+/0x/g;
    return $out;
}

# counts of the very value passed, not a copy
my $x = 1;
my $r = \$x;
print "refcnt ", SvREFCNT($x), "\n";
SvREFCNT_inc($x);
print "inc ", SvREFCNT($x), "\n";
my $back = SvREFCNT_dec($x);
print "dec ", SvREFCNT($x), " returns $back\n";
{
    # releasing the last reference frees the value and hands back undef:
    # the extra count is the only owner once $r is gone (@_ owns nothing)
    my $r = \ "t$x";
    SvREFCNT_inc($$r);
    sub release { undef $r; SvREFCNT_dec($_[0]) }
    my $v = release($$r);
    print "last ", defined $v ? "defined" : "undef", "\n";
}

sub foo { 1 }
print "CvGV ", CvGV(\&foo), " ", CvGV(\&Dizer::Izoz::Dump), "\n";
print "CvGV other: ", join(",", map { defined CvGV($_) ? "d" : "u" } 1, "foo", [], \&foo), "\n";

print "runops ", (runops_debug() ? 1 : 0), (runops_debug(1) ? 1 : 0),
    (runops_debug() ? 1 : 0), (runops_debug(0) ? 1 : 0), (runops_debug() ? 1 : 0), "\n";

for my $t (
    [ 'Dizer::Izoz::fill_mstats(my $s)' ],
    [ 'Dizer::Izoz::mstats_fillhash(my %h)' ],
    [ 'Dizer::Izoz::mstats2hash(1, my %h)' ],
    [ 'Dizer::Izoz::SvREFCNT()' ],
    [ 'Dizer::Izoz::SvREFCNT(1, 2)' ],
    [ 'Dizer::Izoz::Dump()' ],
    [ 'Dizer::Izoz::DumpArray()' ],
    [ 'Dizer::Izoz::CvGV()' ],
    [ 'Dizer::Izoz::runops_debug(1, 2)' ],
    [ 'Dizer::Izoz::DumpProg(1)' ],
) {
    eval $t->[0];
    print "$t->[0]: $@";
}

print "--- dumps\n";
print run('use Dizer::Izoz; my $n = 42; Dump($n)');
print run('use Dizer::Izoz; my $s = "abcdefghijklmnopqrstuvwxyz"; $Dizer::Izoz::pv_limit = 10; Dump($s)');
print run('use Dizer::Izoz; DumpArray(1, 7, "x")');
print run('use Dizer::Izoz; my $h = {a => [1]}; Dump($h, 1)');
print "--- indent\n";
print run('use Dizer::Izoz; $ZN::x = 1; my $n = 1; Dump($n); DumpProg() for 1; print defined $Dizer::Izoz::pv_limit ? "def" : "undef", "\n"') =~ /^(dumpindent is 4 at -e line 1\.)$/m ? "$1\n" : "no indent line\n";
print "--- mstat\n";
print run('use Dizer::Izoz; Dizer::Izoz::mstat(); Dizer::Izoz::mstat("here")');
print "--- deadcode\n";
my $dc = run('use Dizer::Izoz; sub rec { my ($n) = @_; my $s = "x" x 100; rec($n - 1) if $n; 1 } rec(2); my $a = DeadCode(); print ref($a), " ", scalar(@$a), "\n"');
print $dc =~ /^ARRAY 0$/m ? "empty array\n" : "no array\n";
print $dc =~ /^total: refs: \d+, strings: \d+ in \d+\targsarray: \d+, argsstrings: \d+$/m ? "grand total\n" : "no total\n";
print $dc =~ /^    level 3: refs: \d+, strings: \d+ in \d+,\targsarray: \d+, argsstrings: \d+$/m ? "three levels\n" : "no levels\n";
print $dc =~ /^  total: refs/m ? "sub total\n" : "no sub total\n";
