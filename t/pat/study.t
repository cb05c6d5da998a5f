# study's tables only make searches faster: a studied string that then
# changes, by whatever route, must match as an unstudied copy of its new
# value does.  Each change below makes texts appear where the tables
# built before it have none, or disappear where they had them.

# fixed and floating texts, anchored and not, tails, /g and s///
sub battery {
    my @r;
    push @r, $_[0] =~ /needle/ ? $-[0] : '-';
    push @r, $_[0] =~ /n.{0,2}dle$/ ? $-[0] : '-';
    push @r, $_[0] =~ /\d+zq/ ? "$-[0]/$+[0]" : '-';
    push @r, $_[0] =~ /^zq/m ? $-[0] : '-';
    push @r, $_[0] =~ /^ab.*dle/ ? $+[0] : '-';
    push @r, $_[0] =~ /(\w)zq/ ? $1 : '-';
    push @r, scalar(() = $_[0] =~ /zq/g);
    my @at;
    push @at, pos($_[0]) while $_[0] =~ /e.?d/g;
    push @r, join(',', @at) || '-';
    push @r, scalar(my @f = split /zq/, $_[0]);
    return "@r";
}

sub show {
    (my $v = $_[0]) =~ s/([^ -~])/sprintf '\\x%02x', ord $1/ge;
    return length($v) > 40 ? substr($v, 0, 37) . '...' : $v;
}

my $base = "ab" x 8 . "neeDle-5zQ\nzQ tail neeDle";

my @cases = (
    [sysread => sub { sysread(STDIN, $_[0], 6, 16) }],
    [read => sub { read(STDIN, $_[0], 6, 0); $_[0] .= $base }],
    [tr => sub { $_[0] =~ tr/DQ/dq/ }],
    ['s///' => sub { $_[0] =~ s/D/d/g; $_[0] =~ s/Q/q/ }],
    ['s///e' => sub { $_[0] =~ s/([DQ])/lc $1/ge }],
    ['substr longer' => sub { substr($_[0], 0, 2, "1zq needle ") }],
    ['substr 4-arg' => sub { substr($_[0], 19, 1, 'd'); substr($_[0], 25, 1, 'q') }],
    ['lvalue substr' => sub { substr($_[0], 19, 1) = 'd'; substr($_[0], -3, 1) = 'd' }],
    ['substr ref' => sub { my $r = \substr($_[0], 25, 1); $$r = 'q' }],
    [vec => sub { vec($_[0], 19, 8) = ord 'd'; vec($_[0], 28, 8) = ord 'q' }],
    [chop => sub { $_[0] .= 'needlex'; chop $_[0] }],
    [chomp => sub { $_[0] = "xneedle\n\n"; chomp $_[0] }],
    ['.=' => sub { $_[0] .= "1zq needle" }],
    ['x=' => sub { $_[0] = 'eneedl'; $_[0] x= 2 }],
    ['++' => sub { $_[0] = 'abneedld'; $_[0]++ }],
    ['same length' => sub { my $l = length $_[0]; $_[0] = substr("zq needle 7zq" . 'x' x $l, 0, $l) }],
    [sprintf => sub { $_[0] = sprintf '%s%s', 'ab' x 8, 'needle' }],
    ['lc' => sub { $_[0] = lc $_[0] }],
    ['lc, study, uc' => sub { $_[0] = lc $_[0]; study $_[0]; $_[0] = uc $_[0] }],
    [reverse => sub { $_[0] = reverse "qz1 eldeen" }],
    [foreach => sub { for my $x ($_[0]) { $x =~ tr/D/d/ } }],
    [map => sub { map { tr/Q/q/ } $_[0] }],
    ['$_' => sub { for ($_[0]) { s/D/d/ } }],
    [grow => sub { $_[0] .= 'x' x 5000; substr($_[0], -5000) = '' }],
    [undef => sub { undef $_[0]; $_[0] = "ab" x 8 . "needle 3zq" }],
    ['utf8::upgrade' => sub { $_[0] = "\xe9" . $_[0]; utf8::upgrade($_[0]); $_[0] =~ tr/D/d/ }],
    ['utf8::downgrade' => sub { utf8::upgrade($_[0]); $_[0] =~ tr/Q/q/; utf8::downgrade($_[0]) }],
    ['utf8::encode' => sub { $_[0] = "\x{e9}needle 1zq"; utf8::encode($_[0]) }],
    ['utf8::decode' => sub { $_[0] = "\xc3\xa9needle 1zq"; utf8::decode($_[0]) }],
    ['pos=' => sub { pos($_[0]) = 3; $_[0] =~ tr/D/d/ }],
);

my $k = 0;
for my $c (@cases) {
    my ($name, $change) = @$c;
    my $s = $base;
    study $s;
    my $before = battery($s);     # the tables are in use
    $change->($s);
    my $copy = "$s";
    my ($got, $want) = (battery($s), battery($copy));
    print "$name: ", show($s), " => $got", ($got eq $want ? '' : " (unstudied: $want)"), "\n";
    print "  before: $before\n" if ++$k == 1;
    my $n = $s =~ s/zq/ZQ/g;
    my $m = $copy =~ s/zq/ZQ/g;
    print "  s///g: $n vs $m\n" if $n != $m || $s ne $copy;
}

# the tables belong to the last string studied
my $s = $base;
my $t = "needle zq";
study $s;
study $t;
$s =~ tr/DQ/dq/;
my $copy = "$s";
print "other studied: ", battery($s) eq battery($copy) ? 'same' : 'differs', "\n";
print "its own: ", battery($t), "\n";

# a copy of a studied string is another string
my $orig = $base;
study $orig;
my $dup = $orig;
$dup =~ tr/DQ/dq/;
print "copy: ", battery($dup), " / ", battery("$dup"), "\n";
my $orig2 = lc $base;
study $orig2;
my $dup2 = $orig2;
my $other = "zq needle" x 3;
study $other;
print "copy after another study: ", battery($dup2), " / ", battery("$dup2"), "\n";

# a local value is another string; the old one comes back unchanged
our $g = $base;
study $g;
{
    local $g = "7zq needle";
    print "local: ", battery($g), "\n";
    study $g;
    print "local studied: ", battery($g), "\n";
}
print "restored: ", battery($g), " / ", battery("$g"), "\n";

# an argument changed inside the sub it was passed to
sub fix { $_[0] =~ tr/D/d/; return battery($_[0]) }
my $a = $base;
study $a;
print "sub arg: ", fix($a), " / ", battery("$a"), "\n";

# a large studied string searched many times
my $big = join '', map { ("x" x 97) . ($_ % 50 ? "ab\n" : "zq\n") } 1 .. 2000;
study $big;
my $hits = 0;
$hits++ while $big =~ /zq$/mg;
my $ends = () = $big =~ /\d*zq\n/g;
print "big: $hits $ends\n";
