# Appending to plain byte strings: the value, its buffer size and its flags
# afterwards, for the shapes a short path could take and those it must not.
use B;
sub state_of {
    my $o = B::svref_2object(\$_[0]);
    my $f = $o->FLAGS;
    my @on = grep { $f & { IOK => 0x100, NOK => 0x200, POK => 0x400, UTF8 => 0x20000000 }->{$_} }
             qw(IOK NOK POK UTF8);
    my $len = $o->can('LEN') ? $o->LEN : '-';
    (my $v = $_[0]) =~ s/([^\x20-\x7e])/sprintf '\\x{%x}', ord $1/ge;
    sprintf "%s len=%s cur=%s [%s]", defined $_[0] ? "<$v>" : 'undef', $len,
        $o->can('CUR') ? $o->CUR : '-', join ',', @on;
}

my $s = "ab";
print "append str:  ", state_of($s .= "cde"), "\n";
$s .= "x" for 1 .. 5;
print "grown:       ", state_of($s), "\n";
my $long = "";
$long .= "0123456789" for 1 .. 30;
print "long:        ", state_of($long), "\n";
my $i = 42;
my $t = "n=";
$t .= $i;
print "int right:   ", state_of($t), " / ", state_of($i), "\n";
my $f = 2.5;
my $g = "f=";
$g .= $f;
print "float right: ", state_of($g), " / ", state_of($f), "\n";
my $neg = "m";
$neg .= -17;
print "negative:    ", state_of($neg), "\n";
my $num = 5;
$num .= "x";
print "num left:    ", state_of($num), "\n";
my $dual = "7";
{ no warnings; my $z = $dual + 0; }
$dual .= "8";
print "dual left:   ", state_of($dual), "\n";
my $self = "ab";
$self .= $self;
print "self:        ", state_of($self), "\n";
my $w = "\x{263A}";
my $b = "b";
$b .= $w;
print "utf8 right:  ", state_of($b), "\n";
my $uleft = "\x{263A}";
$uleft .= "z\xe9";
print "utf8 left:   ", state_of($uleft), "\n";
my $e = "\xe9";
$e .= "\xe8";
print "high bytes:  ", state_of($e), "\n";
{
    my $warned = '';
    local $SIG{__WARN__} = sub { $warned = $_[0] =~ /uninitialized/ ? 'warned' : $_[0] };
    use warnings;
    my $undef;
    my $d = "d";
    $d .= $undef;
    print "undef right: ", state_of($d), " $warned\n";
    my $u;
    $u .= "u";
    print "undef left:  ", state_of($u), "\n";
}
my $chopped = "abcdefgh";
$chopped =~ s/^...//;
$chopped .= "XY";
print "chopped:     ", state_of($chopped), "\n";

# into a fresh value: $x = $y . $z and the chains built from it
for my $n (1, 10, 999) {
    my $k = '<' . $n . ':' . ($n * 3 % 17) . '>';
    print "chain $n:     ", state_of($k), "\n";
}
my $left = "L";
my $r2 = "R";
my $into = "previous contents here";
$into = $left . $r2;
print "into:        ", state_of($into), "\n";
my $y = "old";
$y = "new" . $y;
print "targ right:  ", state_of($y), "\n";
my $twice = "t";
my $tt = $twice . $twice;
print "same sides:  ", state_of($tt), "\n";

# magic, references and read-only values keep the general path
{
    package Tracer;
    sub TIESCALAR { my $v = $_[1]; bless \$v }
    sub FETCH { print "  FETCH\n"; ${$_[0]} }
    sub STORE { print "  STORE $_[1]\n"; ${$_[0]} = $_[1] }
}
tie my $tied, 'Tracer', "tv";
$tied .= "+";
print "tied left:   done\n";
tie my $tr, 'Tracer', "rv";
my $plain = "p";
$plain .= $tr;
print "tied right:  ", state_of($plain), "\n";
my $ref = [];
my $rs = "r:";
$rs .= $ref;
print "ref right:   ", ($rs =~ /^r:ARRAY\(0x[0-9a-f]+\)$/ ? "ok" : $rs), "\n";
{
    package Str;
    use overload '""' => sub { "S" }, '.' => sub { my ($a, $b, $swap) = @_; $swap ? "[$b.obj]" : "[obj.$b]" };
}
my $obj = bless {}, 'Str';
my $os = "o";
$os .= $obj;
print "overloaded:  $os\n";
for my $ro ("lit") {
    eval { $ro .= "x" };
    print "read-only:   ", $@ =~ /^Modification of a read-only value attempted/ ? "croaks" : "no: $@", "\n";
}
my $substr = "abcdef";
substr($substr, 1, 2) .= "ZZ";
print "substr lv:   $substr\n";
