# Getopt::Long: option definitions, destinations, configuration, errors
use strict;
use warnings;
use Getopt::Long qw(GetOptions GetOptionsFromArray);

sub dump_val {
    my $v = shift;
    return 'undef' unless defined $v;
    return "[" . join(",", map { dump_val($_) } @$v) . "]" if ref $v eq 'ARRAY';
    return "{" . join(",", map { "$_=" . dump_val($v->{$_}) } sort keys %$v) . "}" if ref $v eq 'HASH';
    return $v;
}

# Runs one case in hash mode: configuration, definitions, command line.
sub run {
    my ($config, $defs, $line) = @_;
    my @argv = split ' ', $line;
    my %opt;
    my @warn;
    local $SIG{__WARN__} = sub { push @warn, @_ };
    my $saved = Getopt::Long::Configure(@$config);
    my $ok = GetOptionsFromArray(\@argv, \%opt, @$defs);
    Getopt::Long::Configure($saved);
    chomp @warn;
    printf "%-34s => %s %s argv=[%s]%s\n", $line, $ok ? "ok" : "FAIL", dump_val(\%opt),
        join(" ", @argv), @warn ? " warn=" . join("; ", @warn) : "";
}

my @plain = ('all|a', 'verbose|v+', 'name|n=s', 'size=i', 'ratio=f', 'color!',
             'opt:s', 'level:i', 'dflt:7', 'inc:+', 'lib=s@', 'define|D=s%', 'help|?',
             'mask=o@');
for my $line (
    '--all -v -v --verbose',
    '--name=x --name y file',              # last value wins, separate value
    '-n -x',                               # a string value may start with a dash
    '--size -5 --ratio=2.5e1 --ratio .5',
    '--size=x',
    '--size x rest',                       # bad value stays an argument
    '--ratio abc',
    '--size',
    '--name=',
    '--color --nocolor --no-color --color',
    '--nocolor',
    '--all=1',
    '--opt --level --dflt',                # optional values absent
    '--opt val --level 3 --dflt 9',
    '--opt -a --level x',                  # an option is not taken as a value
    '--level -5 --dflt 2.5',               # an optional number must be one
    '--size -a',                           # a number that is not one stays
    '--mask 0x1f --mask=0b101 --mask -017 --mask 9',
    '--mask 0xZZ',
    '--inc --inc --inc=5',
    '--lib a --lib=b --lib c',
    '-D a=1 --define b=2=3 -D c',
    '--bogus -z --all',
    '--al --verb --nam=q',                 # unique abbreviations
    '--ALL --Name=X',                      # case is ignored by default
    'a --all b -- --name c',               # permute; -- ends the options
    '- --all',                             # a lone dash is an argument
    '-?',
) {
    run([], \@plain, $line);
}

# ambiguity: --co could be color or count
run([], ['color', 'count=i'], '--co --col');
run(['no_auto_abbrev'], ['color'], '--col');

print "-- configuration\n";
my @bund = ('a', 'b', 'c', 'v+', 'o=s', 'n=i', 'long', 'Z', 'l:i');
for my $c (
    [['bundling'], '-abc -vvv -oout -o next -n12 --long'],
    [['bundling'], '-avn3 x'],
    [['bundling'], '-lv 5'],              # an optional value ends at the bundle
    [['bundling'], '-l3a -nx'],
    [['bundling'], '-ax -z'],
    [['bundling'], '-Z --LONG -long'],
    [['bundling', 'no_ignore_case'], '--LONG'],
    [[], '-abc'],                          # without bundling: one long name
    [['no_ignore_case'], '-z --Long'],
    [['pass_through'], '--xyz -a --q=1 f'],
    [['require_order'], '-a file -b'],
    [['pass_through', 'require_order'], '-a --xyz -b'],
    [['gnu_getopt'], 'f -ab -on'],
) {
    run($c->[0], \@bund, $c->[1]);
}
my $r = eval { Getopt::Long::Configure('no_such_thing'); 1 };
print "bad config: ", $r ? "accepted\n" : $@;
$r = eval { GetOptionsFromArray([], 'bad name=') ; 1 };
print "bad definition: ", $r ? "accepted\n" : $@;

print "-- destinations\n";
{
    my ($flag, $str, @list, %hash, @cb, $lref, $href);
    my @argv = qw(--flag --str=s --list 1 --list 2 --hash k=v --cb 5 --lr a --lr b --hr x=1 rest);
    GetOptionsFromArray(\@argv,
        'flag' => \$flag, 'str=s' => \$str, 'list=i' => \@list, 'hash=s' => \%hash,
        'cb=i' => sub { push @cb, "@_" }, 'lr=s@' => \$lref, 'hr=s%' => \$href);
    print "refs: flag=$flag str=$str list=", dump_val(\@list), " hash=", dump_val(\%hash),
        " cb=@cb lref=", dump_val($lref), " href=", dump_val($href), " argv=@argv\n";
}
{
    my (@seen, $n);
    my @argv = qw(a --n 1 b --stop c --n 2);
    GetOptionsFromArray(\@argv, 'n=i' => \$n, '<>' => sub { push @seen, $_[0] },
        'stop' => sub { die "!FINISH" });
    print "finish: n=$n seen=@seen argv=@argv\n";
    my @warn;
    local $SIG{__WARN__} = sub { push @warn, @_ };
    my $ok = GetOptionsFromArray([qw(--x)], 'x' => sub { die "x is not allowed\n" });
    print "callback dies: ", ($ok ? "ok" : "FAIL"), " @warn";
}
{
    our ($opt_quiet, $opt_file, @opt_inc, $opt_dry_run);
    local @ARGV = qw(--quiet --file f.txt --inc a --inc b --dry-run left);
    GetOptions('quiet', 'file=s', 'inc=s@', 'dry-run') or print "fail\n";
    print "globals: $opt_quiet $opt_file @opt_inc $opt_dry_run ARGV=@ARGV\n";
}
{
    package Other;
    our $opt_w;
    local @ARGV = ('-w');
    Getopt::Long::GetOptions('w');
    print "caller package: $Other::opt_w\n";
}
{
    Getopt::Long->import(qw(:config bundling));
    my ($x, $y);
    local @ARGV = qw(-xy);
    GetOptions('x' => \$x, 'y' => \$y);
    print "import config: $x$y\n";
    Getopt::Long::Configure('default');
}

{
    # a parser object keeps its configuration to itself
    my $p = Getopt::Long::Parser->new(config => ['bundling']);
    my ($x, $y, $z);
    my @argv = qw(-xy -z v rest);
    print "parser: ", ($p->getoptionsfromarray(\@argv, 'x' => \$x, 'y' => \$y, 'z=s' => \$z) ? "ok" : "FAIL"),
        " $x$y$z argv=@argv\n";
    my @w;
    local $SIG{__WARN__} = sub { push @w, @_ };
    GetOptionsFromArray([qw(-xy)], 'x' => \$x, 'y' => \$y);
    print "global config untouched: @w";
    $p->configure('no_bundling');
    my %h;
    $p->getoptionsfromarray([qw(-xy)], \%h, 'xy');
    print "parser reconfigured: $h{xy}\n";
    our $opt_q;
    local @ARGV = ('-q');
    $p->getoptions('q');
    print "parser caller package: $opt_q\n";
}

# the warnings go to the standard error stream
local @ARGV = qw(--unknown --need);
my $need;
print "stderr run: ", (GetOptions('need=s' => \$need) ? "ok" : "false"), "\n";
