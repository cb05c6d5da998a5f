# Getopt::Std: getopts and getopt, into a hash or into $opt_x
use strict;
use warnings;
use Getopt::Std;

sub show {
    my ($h) = @_;
    return "{" . join(",", map { "$_=" . (defined $h->{$_} ? $h->{$_} : 'undef') } sort keys %$h) . "}";
}

for my $c (
    ["ab:c", "-a -b val file"],
    ["ab:c", "-acb val -c"],
    ["ab:c", "-abval"],
    ["ab:c", "-ab -c"],                   # the value may look like a switch
    ["ab:c", "-a -- -c"],
    ["ab:c", "-a - -c"],                  # a lone dash is an argument
    ["ab:c", "file -a"],                  # stops at the first argument
    ["ab:c", "-x -ay"],
    ["ab:c", "-b"],                       # missing value
    ["ab:c", ""],
    ["", "-a"],
) {
    my ($letters, $line) = @$c;
    local @ARGV = split ' ', $line;
    my %o;
    my @w;
    local $SIG{__WARN__} = sub { push @w, @_ };
    my $ok = getopts($letters, \%o);
    chomp @w;
    printf "getopts %-5s %-16s => %s %s ARGV=[%s]%s\n", "'$letters'", $line, $ok ? "ok" : "FAIL",
        show(\%o), "@ARGV", @w ? " warn=" . join("; ", @w) : "";
}

for my $c (["oD", "-o out -Dx -v -ab rest"], ["oD", "-vDdef -- -o"], ["", "-xyz"]) {
    my ($letters, $line) = @$c;
    local @ARGV = split ' ', $line;
    my %o;
    my $r = getopt($letters, \%o);
    printf "getopt '%s' %s => %s ARGV=[%s]\n", $letters, $line, show(\%o), "@ARGV";
}

our ($opt_q, $opt_f);
@ARGV = qw(-q -f name more);
getopts('qf:');
print "globals: $opt_q $opt_f ARGV=@ARGV\n";

# --help and --version: on STDERR and going on, unless the standard way is asked for
our $VERSION = '3.1';
{
    my $err = '';
    local *STDERR;
    open STDERR, '>', \$err or die;
    local @ARGV = qw(--version -a --help x);
    my %o;
    my $ok = getopts('ab:c', \%o);
    close STDERR;
    print "help and version: ", ($ok ? "ok" : "FAIL"), " a=$o{a} ARGV=@ARGV\n$err";
}
{
    no warnings 'once';
    *main::HELP_MESSAGE = sub { my ($fh, $pkg, $v, $letters) = @_; print $fh "own help: $pkg $v $letters\n" };
}
$Getopt::Std::STANDARD_HELP_VERSION = 1;
@ARGV = qw(-a --help);
getopts('ab:c');
print "not reached\n";
