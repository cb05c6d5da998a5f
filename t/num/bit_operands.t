# & | ^ << >> whose operands are lexicals, constants or a stacked value
# must give what the ops always gave: negative numbers as unsigned
# results, strings combined as strings, `use integer` signed, the flags
# left on result and operands, the warnings, overloading and tie fetches.
use warnings;
use B;
use Digest::MD5 qw(md5_hex);

my @values = ('0', '1', '-1', '7', '-7', '2147483647', '-2147483648', '2147483648',
    '4294967295', '4294967296', '0.5', '-3.0', '1e300', '"12"', '"3abc"', '""', 'undef',
    '"0 but true"', '"AB"', '33');
my @ops = ('&', '|', '^', '<<', '>>');

my @warn;
$SIG{__WARN__} = sub { my $w = $_[0]; $w =~ s/ at \(eval.*//s; push @warn, $w };

sub shape {
    my $o = B::svref_2object(\$_[0]);
    return sprintf "%s:%x", ref($o), $o->FLAGS & 0x8000ff00;
}

sub id { $_[0] }

sub show { defined $_[0] ? unpack('H*', "$_[0]") . "=$_[0]" : 'undef' }

# one expression in a fresh unit, run twice so the second run meets the
# op's reused target: both results, the shapes, and what it warned
sub run {
    my ($decl, $expr, @names) = @_;
    @warn = ();
    my $code = "$decl; my \@r = map { scalar($expr) } 1, 2; (\\\$r[0], \\\$r[1], "
        . join(', ', map { "\\$_" } @names) . ')';
    my @refs = eval $code;
    (my $err = $@) =~ s/\(eval \d+\)/(eval)/;
    return "died: $err" unless @refs;
    my ($r, $r2) = splice @refs, 0, 2;
    return join ' | ', shape($$r), show($$r), show($$r2), (map { shape($$_) } @refs), @warn;
}

# each group prints a digest of its lines, recorded before these operands
# had a path of their own; BIT_OPERANDS_LIST=1 prints the lines
sub group {
    my ($name, @lines) = @_;
    print map { "$_\n" } @lines if $ENV{BIT_OPERANDS_LIST};
    print "$name: ", scalar(@lines), " cases, ", md5_hex(join "\n", @lines), "\n";
}

for my $pragma ('', 'use integer;') {
    for my $op (@ops) {
        my %by_form;
        for my $a (@values) {
            # (a bare undef before & or << would read what follows as its operand)
            my $c = $a eq 'undef' ? '(undef)' : $a;
            for my $b (@values) {
                for my $f ([ lexicals => "my (\$x, \$y) = ($a, $b)", "\$x $op \$y", '$x', '$y' ],
                           [ 'lexical, constant' => "my \$x = $a", "\$x $op $b", '$x' ],
                           [ 'constant, lexical' => "my \$y = $b", "$c $op \$y", '$y' ],
                           [ 'stacked, lexical' => "my (\$x, \$y, \$k) = ($a, $b, 1)", "(\$k ? \$x : 0) $op \$y", '$x', '$y' ],
                           [ 'stacked, constant' => "my \@v = ($a)", "\$v[0] $op $b", '$v[0]' ],
                           [ 'call argument' => "my (\$x, \$y) = ($a, $b)", "main::id(\$x $op \$y)", '$x', '$y' ]) {
                    my ($form, @how) = @$f;
                    $how[0] = "$pragma $how[0]";
                    push @{ $by_form{$form} }, "$how[1] with $how[0]: " . run(@how);
                }
            }
        }
        group(($pragma ? 'integer ' : '') . "$op on $_", @{ $by_form{$_} }) for sort keys %by_form;
    }
}

# the operand of a counted loop, as a call argument, and its result kept
my @kept;
my $s = 0;
for my $i (-3 .. 3) { $s = $s + ($i & 7); push @kept, $i & 7, $i | 8, $i ^ -1, $i << 2, $i >> 1 }
print "$s: @kept\n";
sub add2 { $_[0] + $_[1] }
$s = 0;
$s = add2($s, $_ & 3) for 1 .. 10;
print "$s\n";

# overloaded and tied operands run as ever: the method with the operands
# in their places, one FETCH a use
package Bits;
use overload '&' => sub { "and($_[0]{v},$_[1],$_[2])" }, '|' => sub { "or($_[0]{v},$_[1],$_[2])" },
    '<<' => sub { "shl($_[0]{v},$_[1],$_[2])" }, '0+' => sub { $_[0]{v} }, fallback => 1;
package Count;
sub TIESCALAR { my $v = $_[1]; bless \$v }
sub FETCH { $main::fetches++; ${$_[0]} }
sub STORE { ${$_[0]} = $_[1] }
package main;
our $fetches = 0;
my $o = bless { v => 12 }, 'Bits';
my $n = 10;
print join(' ', $o & $n, $n & $o, $o | 3, 3 << $o, $o ^ $n, $n >> $o), "\n";
tie my $t, 'Count', 6;
my @r = ($t & $n, $n | $t, $t ^ 3, $t << 1, 1 << $t, $n >> $t);
print "@r fetches $fetches\n";
