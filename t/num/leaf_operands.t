# Arithmetic and comparisons whose operands are lexicals or constants run
# without their operand ops, and common integer and double cases take
# short paths; they must give what the ops always gave: the value, the
# flags left on result and operands, the warnings and the errors, across
# a table of edge values.
use warnings;
use B;
use Digest::MD5 qw(md5_hex);

my @values = ('0', '1', '-1', '7', '-7', '2147483647', '-2147483648', '2147483648',
    '4294967295', '4294967296', '-2147483649', '0.5', '-0.5', '2.0', '-3.0', '1e300',
    '-1e300', '9**9**9', '-9**9**9', '1.5e10', '"12"', '"3abc"', '""', 'undef',
    '"0 but true"', '" 4 "');
my @ops = qw(+ - * / % < > <= >= == != <=>);

my @warn;
$SIG{__WARN__} = sub { my $w = $_[0]; $w =~ s/ at \(eval.*//s; push @warn, $w };

# the numeric flags and the body kind, which a fast path must leave as the
# op would
sub shape {
    my $o = B::svref_2object(\$_[0]);
    return sprintf "%s:%x", ref($o), $o->FLAGS & 0x8000ff00;
}

sub show { defined $_[0] ? "$_[0]" : 'undef' }

# one expression in a fresh unit: the result, its shape, the lexicals'
# shapes afterwards, and what it warned or died with
sub run {
    my ($decl, $expr, @names) = @_;
    @warn = ();
    my $code = "$decl; my \$r = $expr; (\\\$r, " . join(', ', map { "\\$_" } @names) . ')';
    my @refs = eval $code;
    (my $err = $@) =~ s/\(eval \d+\)/(eval)/;
    return "died: $err" unless @refs;
    my $r = shift @refs;
    return join ' | ', show($$r), shape($$r), (map { shape($$_) } @refs), @warn;
}

# Each group of cases prints a digest of its lines, recorded before these
# operands had a path of their own; LEAF_OPERANDS_LIST=1 prints the lines.
sub group {
    my ($name, @lines) = @_;
    print map { "$_\n" } @lines if $ENV{LEAF_OPERANDS_LIST};
    print "$name: ", scalar(@lines), " cases, ", md5_hex(join "\n", @lines), "\n";
}

for my $op (@ops) {
    my %by_form;
    for my $a (@values) {
        for my $b (@values) {
            for my $f ([ lexicals => "my (\$x, \$y) = ($a, $b)", "\$x $op \$y", '$x', '$y' ],
                       [ 'lexical, constant' => "my \$x = $a", "\$x $op $b", '$x' ],
                       [ 'constant, lexical' => "my \$y = $b", "$a $op \$y", '$y' ],
                       [ 'element, lexical' => "my \@v = ($a); my \$y = $b", "\$v[0] $op \$y", '$v[0]', '$y' ],
                       [ 'element, constant' => "my \@v = ($a)", "\$v[0] $op $b", '$v[0]' ],
                       [ 'lexical, element' => "my \@w = ($b); my \$x = $a", "\$x $op \$w[0]", '$x', '$w[0]' ]) {
                my ($form, @how) = @$f;
                push @{ $by_form{$form} }, "$how[1] with $how[0]: " . run(@how);
            }
        }
    }
    group("$op on $_", @{ $by_form{$_} }) for sort keys %by_form;
}

# a comparison deciding a branch: the false value is the and's result,
# the true one the or's
for my $op (qw(< > <= >= == !=)) {
    for my $then ([ and => "&& 'T'" ], [ or => "|| 'F'" ], [ conditional => "? 'T' : 'F'" ],
                  [ 'both ands' => "&& \$x $op 1 && 'T'" ]) {
        my ($name, $tail) = @$then;
        my @lines;
        for my $a (@values) {
            for my $b (@values) {
                push @lines, run("my (\$x, \$y) = ($a, $b)", "(\$x $op \$y $tail)", '$x', '$y'),
                    run("my \$x = $a", "(\$x $op $b $tail)", '$x'),
                    run("my \@v = ($a); my \$y = $b; my \$x = 0", "(\$v[0] $op \$y $tail)", '$v[0]', '$y');
            }
        }
        group("$op deciding $name", @lines);
    }
}

# a comparison run again: the first run may give an operand its integer
# form, and the later runs see the operands with it
for my $op (qw(< > <= >= == !=)) {
    my @lines;
    for my $a (@values) {
        for my $b (@values) {
            push @lines, run("my (\$x, \$y) = ($a, $b)", "join '', map { \$x $op \$y ? 1 : 0 } 1 .. 3", '$x', '$y'),
                run("my \$x = $a", "join '', map { \$x $op $b ? 1 : 0 } 1 .. 3", '$x');
        }
    }
    group("$op run again", @lines);
}

# the assignment forms write into the left lexical
for my $op (qw(+ - * / %)) {
    my (@lex, @const, @elem);
    for my $a (@values) {
        for my $b (@values) {
            push @lex, run("my (\$x, \$y) = ($a, $b)", "(\$x $op= \$y, \$x)[1]", '$x', '$y');
            push @const, run("my \$x = $a", "(\$x $op= $b, \$x)[1]", '$x');
            push @elem, run("my \@w = ($b); my \$x = $a", "(\$x $op= \$w[0], \$x)[1]", '$x', '$w[0]');
        }
    }
    group("$op= lexical", @lex);
    group("$op= constant", @const);
    group("$op= element", @elem);
}

# ++ and -- in void context on a lexical
my @steps;
for my $a (@values, '"az"', '"Zz"', '"a9"', '4294967294', '-2147483647') {
    push @steps, run("my \$x = $a", "do { \$x$_; \$x }", '$x') for '++', '--';
}
group('++ and --', @steps);

# operands that are overloaded or tied run as ever: one FETCH a use, the
# overloaded method with the operands in their places
package Num;
use overload '+' => sub { "add($_[0]{v},$_[1],$_[2])" }, '<' => sub { "lt($_[0]{v},$_[1],$_[2])" },
    '-' => sub { "sub($_[0]{v},$_[1],$_[2])" };
package Count;
sub TIESCALAR { my $v = $_[1]; bless \$v }
sub FETCH { $main::fetches++; ${$_[0]} }
sub STORE { ${$_[0]} = $_[1] }
package main;
our $fetches = 0;
my $o = bless { v => 5 }, 'Num';
my $n = 3;
print join(' ', $o + $n, $n + $o, $o + 2, 2 - $o, $o < $n, $n < $o), "\n";
tie my $t, 'Count', 10;
my $s = $t + $n;
$s .= ' ' . ($t * 2) . ' ' . ($n - $t) . ' ' . ($t < 11 ? 'lt' : 'ge');
$t += 1;
print "$s, $t, fetches $fetches\n";
my $i = 0;
$i++ while $i < 10;
$t++;
print "$i $t fetches $fetches\n";
my $loops = 0;
$loops++ while $t < 15 && $loops < 100 && $t++;
my @seen;
for (my $k = 0; $k < $n && $o < 1; $k++) { push @seen, $k }
print "$loops $t fetches $fetches; ", ($o < 1 ? 'lt' : 'ge'), " @seen\n";

# a division or modulus by zero dies with the operands' op named
for my $e ('my ($x, $y) = (1, 0); $x / $y', 'my $x = 1; $x % 0', 'my $y = 0; 5 / $y') {
    eval $e;
    (my $err = $@) =~ s/\(eval \d+\)/(eval)/;
    print $err;
}
