# overloaded operands of the string ops go to their methods
package Str;
use overload
    '.' => sub { my ($a, $b, $swap) = @_; "cat(" . ($swap ? "$b,$$a" : "$$a,$b") . ")" },
    'x' => sub { my ($a, $n) = @_; "rep($$a,$n)" },
    'eq' => sub { "eq!" },
    'cmp' => sub { my ($a, $b, $swap) = @_; $swap ? -7 : 7 },
    '""' => sub { my $a = shift; "<$$a>" };
sub new { my ($c, $v) = @_; bless \$v, $c }
package main;
my $o = Str->new("s");
print $o . "x", " ", "x" . $o, " ", $o x 3, " ", ($o eq "q"), " ", ($o cmp "q"), " ", ("q" cmp $o), "\n";
print length($o), " ", uc($o), " ", join("-", $o, $o), "\n";
my $t = "t";
$t .= $o;
print "$t\n";
print index($o, "s"), " ", rindex("x<s>", $o), " ", substr($o, 1, 1), " ", sprintf("%s|%3.2s", $o, $o), " ", quotemeta($o), " ", ord($o), "\n";
my $c = $o;
$c = "$c";
chop $c;
print "$c\n";
