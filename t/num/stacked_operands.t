# - * / over two values the stack holds (call results), against the same
# ops over lexicals and constants: every kind of value gives the same
# result and the same warnings either way.
use warnings;
my @warned;
# (a lexical operand's warning names it, a call result's cannot)
$SIG{__WARN__} = sub { my $w = shift; $w =~ s/ at .*//s; $w =~ s/ value \S+ in / value in /; push @warned, $w };
{ package Num; use overload '-' => sub { "minus(" . ($_[2] ? "r" : "l") . ")" },
                            '*' => sub { "times" }, '/' => sub { "over" }, '""' => sub { "N" };
  sub new { bless {}, shift } }
{ package Tied; sub TIESCALAR { my ($c, $v) = @_; bless \$v, $c } sub FETCH { ${ $_[0] } } }
sub id { $_[0] }
tie my $tied, 'Tied', 6.5;
my @values = (7, -3, 0.5, 2.0, 1e300, -0.0, 4294967295, -2147483648, 2147483647,
              "12", "3.5", "1e3", " 4 ", "abc", undef, 9**9**9, -9**9**9, Num->new);
my ($same, $differ) = (0, 0);
for my $l (@values) {
    for my $r (@values, $tied) {
        for my $op ('-', '*', '/') {
            next if $op eq '/' && !ref $r && do { no warnings; $r == 0 };
            my ($a, $b) = ($l, $r);
            @warned = ();
            my $lex = $op eq '-' ? $a - $b : $op eq '*' ? $a * $b : $a / $b;
            my @w1 = @warned;
            @warned = ();
            my $stk = $op eq '-' ? id($l) - id($r) : $op eq '*' ? id($l) * id($r) : id($l) / id($r);
            my @w2 = @warned;
            if ("$lex" eq "$stk" && "@w1" eq "@w2") { $same++ }
            else {
                $differ++;
                print "differ: ", (defined $l ? "$l" : 'undef'), " $op ", (defined $r ? "$r" : 'undef'),
                      ": $lex [@w1] vs $stk [@w2]\n";
            }
        }
    }
}
print "same $same, differ $differ\n";
# results stay apart when one op runs again before the first is used
my @list = map { id($_) * id(2) } 1 .. 3;
print "@list\n";
print id(10) / id(4) - id(1) * id(0.5), "\n";
my $d = eval { id(1) / id(0) };
print $@ =~ /^Illegal division by zero/ ? "divide by zero dies\n" : "no death: $@\n";
