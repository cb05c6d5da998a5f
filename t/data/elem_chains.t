# Element fetches and stores reached through lexical and package arrays,
# references and nested elements, and scalar assignment to lexicals, run
# in short paths when everything is plain.  They must give what the ops
# always gave: values, flags, autovivification, magic calls, warnings and
# errors, across a table of container shapes, subscripts and operations.
use warnings;
use B;
use Hash::Util ();
use Digest::MD5 qw(md5_hex);

my @warn;
$SIG{__WARN__} = sub { my $w = $_[0]; $w =~ s/ at (\(eval|\S+ line).*//s; push @warn, $w };

sub shape {
    my $o = B::svref_2object(\$_[0]);
    return sprintf "%s:%x", ref($o), $o->FLAGS & 0x8800ff00;
}

sub show { defined $_[0] ? ref $_[0] ? ref $_[0] : "$_[0]" : 'u' }

package Num42;
use overload '0+' => sub { 42 }, '""' => sub { 'N42' }, fallback => 1;
package main;

# Each group prints a digest of its lines, recorded before these paths
# existed; ELEM_CHAINS_LIST=1 prints the lines.
sub group {
    my ($name, @lines) = @_;
    print map { "$_\n" } @lines if $ENV{ELEM_CHAINS_LIST};
    my $text = join "\n", @lines;
    utf8::encode($text);
    print "$name: ", scalar(@lines), " cases, ", md5_hex($text), "\n";
}

# one piece of code in a fresh unit: what it printed into $out, then the
# container afterwards, the warnings and the error.  Addresses are masked,
# with $mask also in numbers (a reference used as a number)
sub run {
    my ($code, $after, $mask) = @_;
    @warn = ();
    our $out = '';
    my $res = eval "no strict 'refs'; $code; $after";
    (my $err = $@) =~ s/\(eval \d+\)/(eval)/;
    my $line = join ' | ', $out, defined $res ? $res : 'died', @warn, $err ? "err: $err" : ();
    $line =~ s/0x[0-9a-f]+/ADDR/g;
    $line =~ s/-?\b\d{8,}\b/ADDR/g if $mask;
    return $line;
}

# container set-ups: the code making it, the element expression with X
# for the subscript, and an expression describing the container afterwards.
# The last element is an array object that numifies to 42, so that
# arithmetic on it shows no address.
my $init = '(10, 2.5, "s", undef, bless [], "Num42")';
my @shapes = (
    [ 'lexical array', "my \@a = $init", '$a[X]', '@a' ],
    [ 'arrow', "my \$r = [$init]", '$r->[X]', '@$r' ],
    [ 'deref', "my \$r = [$init]", '$$r[X]', '@$r' ],
    [ 'nested', "my \@m = ([0], [$init])", '$m[$one][X]', '@{$m[1]}, scalar(@m)' ],
    [ 'nested arrow', "my \$m = [[0], [$init]]", '$m->[$one]->[X]', '@{$m->[1]}, scalar(@$m)' ],
    [ 'three levels', "my \@m = ([[$init]])", '$m[0][$zero][X]', '@{$m[0][0]}, scalar(@{$m[0]})' ],
    [ 'package array', "our \@g = ($init)", '$g[X]', '@g' ],
    [ 'package arrow', "our \$gr = [$init]", '$gr->[X]', '@$gr' ],
    [ 'blessed', "my \$r = bless [$init], 'Plain'", '$r->[X]', '@$r' ],
);
my @subscripts = ('0', '$zero', '1', '$one', '2', '3', '$three', '-1', '$neg', '-9', '7', '$big',
    '$half', '$str', '$u', '$four');
my $subs = 'my ($zero, $one, $three, $neg, $big, $half, $str, $u, $four) = (0, 1, 3, -1, 7, 1.5, "2", undef, 4);';

my @ops = (
    'our $out = show(E)',
    'my $x = E; $out = show($x) . " " . main::shape($x)',
    'my $x = "old"; $x = E; $out = show($x) . " " . main::shape($x)',
    'E = 42; $out = show(E) . " " . main::shape(E)',
    'E = "str"; $out = show(E)',
    'E = 1.25; $out = show(E) . " " . main::shape(E)',
    'E = undef; $out = show(E)',
    'E = [7]; $out = show(E)',
    'E += 3; $out = show(E) . " " . main::shape(E)',
    'E -= 0.5; E *= 2; $out = show(E)',
    'E .= "x"; $out = show(E)',
    'E++; $out = show(E)',
    'my $s = 0; $s += E for 1 .. 3; $out = $s',
    'my $s = E + E * 2; $out = $s',
    '$out = exists E ? "e" : "ne"',
    '$out = defined E ? "d" : "nd"',
    '{ local E = "loc"; $out = show(E) } $out .= " " . show(E)',
    'sub { $_[0] = "alias" }->(E); $out = show(E)',
    'sub { $out = scalar @_ }->(E)',
    'my $rr = \E; $$rr = 9; $out = show(E)',
    'for my $e (E) { $e = "loop" } $out = show(E)',
    'E->[0] = 5; $out = show(E)',
    'my $x = E->[2]; $out = show(E)',
    'my $x = ${E}[0]; $out = show(E)',
);
for my $s (@shapes) {
    my ($name, $make, $elem, $after) = @$s;
    my @lines;
    for my $x (@subscripts) {
        (my $e = $elem) =~ s/X/$x/;
        for my $op (@ops) {
            (my $code = $op) =~ s/E/$e/g;
            push @lines, "$e: $op: "
                . run("$subs $make; $code",
                      "join ',', map { main::show(\$_) } $after", 1);
        }
    }
    group($name, @lines);
}

# the same through hashes: constant, lexical and missing keys
my $hinit = '(a => 10, b => 2.5, c => "s", d => undef, e => bless([], "Num42"), "\x{e9}" => "byte", "\x{100}" => "wide")';
my @hshapes = (
    [ 'lexical hash', "my \%h = $hinit", '$h{X}', 'map { "$_=" . main::show($h{$_}) } sort keys %h' ],
    [ 'hash arrow', "my \$r = {$hinit}", '$r->{X}', 'map { "$_=" . main::show($r->{$_}) } sort keys %$r' ],
    [ 'hash deref', "my \$r = {$hinit}", '$$r{X}', 'map { "$_=" . main::show($$r{$_}) } sort keys %$r' ],
    [ 'nested hash', "my \%m = (x => {$hinit})", '$m{x}{X}', 'map { "$_=" . main::show($m{x}{$_}) } sort keys %{$m{x}}' ],
    [ 'hash in array', "my \$m = [0, {$hinit}]", '$m->[$one]{X}', 'map { "$_=" . main::show($m->[1]{$_}) } sort keys %{$m->[1]}' ],
    [ 'package hash', "our \%gh = $hinit", '$gh{X}', 'map { "$_=" . main::show($gh{$_}) } sort keys %gh' ],
    [ 'blessed hash', "my \$r = bless {$hinit}, 'Plain'", '$r->{X}', 'map { "$_=" . main::show($r->{$_}) } sort keys %$r' ],
);
my @keys = ('a', '$ka', 'b', '$kd', 'e', 'zz', '$kz', '$kn', '$u', '"\x{e9}"', '$kw', '$kb');
my $keys = 'my ($one, $ka, $kd, $kz, $kn, $u, $kw, $kb) = (1, "a", "d", "zz", 10, undef, "\x{100}", "b"); $kb .= "";';
for my $s (@hshapes) {
    my ($name, $make, $elem, $after) = @$s;
    my @lines;
    for my $x (@keys) {
        (my $e = $elem) =~ s/X/$x/;
        for my $op (@ops) {
            (my $code = $op) =~ s/E/$e/g;
            push @lines, "$e: $op: "
                . run("$keys $make; $code", "join ',', $after", 1);
        }
    }
    group($name, @lines);
}

# the container or the element itself not plain
package TA;
sub TIEARRAY { my ($c, @v) = @_; bless { v => [@v] }, $c }
sub FETCH { $main::log .= "F$_[1] "; $_[0]{v}[$_[1]] }
sub STORE { $main::log .= "S$_[1] "; $_[0]{v}[$_[1]] = $_[2] }
sub FETCHSIZE { $main::log .= "N "; scalar @{ $_[0]{v} } }
sub STORESIZE { $main::log .= "Z$_[1] "; $#{ $_[0]{v} } = $_[1] - 1 }
sub EXISTS { $main::log .= "E$_[1] "; exists $_[0]{v}[$_[1]] }
sub DELETE { delete $_[0]{v}[$_[1]] }
package TS;
sub TIESCALAR { my ($c, $v) = @_; bless \$v, $c }
sub FETCH { $main::log .= "f "; ${ $_[0] } }
sub STORE { $main::log .= "s "; ${ $_[0] } = $_[1] }
package OA;
use overload '@{}' => sub { $main::log .= "o "; $_[0]{arr} }, fallback => 1;
package TH;
sub TIEHASH { my ($c, @v) = @_; bless { v => {@v} }, $c }
sub FETCH { $main::log .= "F$_[1] "; $_[0]{v}{$_[1]} }
sub STORE { $main::log .= "S$_[1] "; $_[0]{v}{$_[1]} = $_[2] }
sub EXISTS { $main::log .= "E$_[1] "; exists $_[0]{v}{$_[1]} }
sub DELETE { $main::log .= "D$_[1] "; delete $_[0]{v}{$_[1]} }
sub FIRSTKEY { my @k = sort keys %{ $_[0]{v} }; $k[0] }
sub NEXTKEY { my @k = sort keys %{ $_[0]{v} }; for my $i (0 .. $#k) { return $k[$i + 1] if $k[$i] eq $_[1] } undef }
package OH;
use overload '%{}' => sub { $main::log .= "o "; $_[0][0] }, fallback => 1;
package D;
use overload '0+' => sub { $_[0]{n} }, '""' => sub { "D$_[0]{n}" }, fallback => 1;
sub new { bless { n => $_[1] } }
sub DESTROY { $main::log .= "D$_[0]{n} " }
package main;
our $log;

my @special = (
    [ 'tied array', 'tie my @a, "TA", 10, 2.5', '$a[X]' ],
    [ 'tied array by ref', 'tie my @a, "TA", 10, 2.5; my $r = \@a', '$r->[X]' ],
    [ 'tied inner array', 'tie my @a, "TA", 10, 2.5; my @m = (0, \@a)', '$m[$one][X]' ],
    [ 'tied element', 'my @a = (10, 2.5); tie $a[1], "TS", 7; tie $a[0], "TS", 3', '$a[X]' ],
    [ 'tied element by ref', 'my $r = [10, 2.5]; tie $r->[1], "TS", 7; tie $r->[0], "TS", 3', '$r->[X]' ],
    [ 'tied subscript', 'my @a = (10, 2.5); tie my $t, "TS", 1', '$a[$t]' ],
    [ 'tied reference', 'tie my $t, "TS", [10, 2.5]', '$t->[X]' ],
    [ 'read-only element', 'my @a = (10, 2.5); Internals::SvREADONLY($a[0], 1); Internals::SvREADONLY($a[1], 1)', '$a[X]' ],
    [ 'read-only array', 'my @a = (10, 2.5); Internals::SvREADONLY(@a, 1)', '$a[X]' ],
    [ 'overloaded deref', 'my $r = bless { arr => [10, 2.5] }, "OA"', '$r->[X]' ],
    [ 'objects', 'my @a = (D->new(1), D->new(2))', '$a[X]' ],
    [ 'undef reference', 'my $r', '$r->[X]' ],
    [ 'undef inner', 'my @m', '$m[$one][X]' ],
    [ 'hash reference', 'my $r = { 1 => 2 }', '$r->[X]' ],
    [ 'string reference', 'our @sym = (10, 2.5); my $r = "sym"', '$r->[X]' ],
    [ 'code reference', 'my $r = sub { 1 }', '$r->[X]' ],
    [ 'tied hash', 'tie my %h, "TH", a => 10, b => 2.5', '$h{X}' ],
    [ 'tied hash by ref', 'tie my %h, "TH", a => 10, b => 2.5; my $r = \%h', '$r->{X}' ],
    [ 'tied hash value', 'my %h = (a => 10, b => 2.5); tie $h{a}, "TS", 3', '$h{X}' ],
    [ 'restricted hash', 'my %h = (a => 10, b => 2.5); Hash::Util::lock_keys(%h)', '$h{X}' ],
    [ 'read-only hash value', 'my %h = (a => 10, b => 2.5); Internals::SvREADONLY($h{a}, 1)', '$h{X}' ],
    [ 'overloaded hash deref', 'my $r = bless [{ a => 10, b => 2.5 }], "OH"', '$r->{X}' ],
    [ 'tied key', 'my %h = (a => 10, b => 2.5); tie my $t, "TS", "a"', '$h{$t}' ],
    [ 'array base', 'my @a = (10, 2.5, 3); $[ = 1', '$a[X]' ],
    [ 'at underscore', 'my @a = (10, 2.5); sub at { my $e = X; $main::out .= show($_[$e]) . " "; $_[$e] = 4 } at(@a); at(@a)', '$a[X]' ],
);
for my $s (@special) {
    my ($name, $make, $elem) = @$s;
    my @lines;
    for my $x ($elem =~ /\{X\}/ ? ('a', '$ka', 'zz') : ('0', '$one', '-1', '5')) {
        (my $e = $elem) =~ s/X/$x/;
        for my $op (@ops[0 .. 3, 5, 7, 8, 11, 12, 14, 16, 17, 21]) {
            (my $code = $op) =~ s/E/$e/g;
            $log = '';
            my $res = run("my (\$zero, \$one, \$ka) = (0, 1, 'a'); $make; $code",
                          "'done'", 1);
            push @lines, "$e: $op: $res | $log";
        }
    }
    $log = '';
    group($name, @lines);
}

# scalar assignment to a lexical: targets holding each kind of value,
# given each kind of value
my @values = ('7', '-3', '2.5', '1e300', '4294967295', '-2147483648', '"str"', '"12abc"', '""',
    'undef', '[1]', 'D->new(9)', '$src', '$src + 1', '$src * 0.5', '"$src"', '$ts', '$x', '$arr[0]',
    '*STDOUT', '\&show', 'substr("abc", 1)', '$1');
my @targets = (
    [ 'fresh my', 'my $x = V' ],
    [ 'int', 'my $x = 5; $x = V' ],
    [ 'float', 'my $x = 0.25; $x = V' ],
    [ 'string', 'my $x = "abc"; $x = V' ],
    [ 'numified string', 'my $x = "12"; my $n = $x + 0; $x = V' ],
    [ 'stringified float', 'my $x = 1.5; my $s = "$x"; $x = V' ],
    [ 'reference', 'my $x = [1]; $x = V' ],
    [ 'object', 'my $x = D->new(1); $x = V' ],
    [ 'weak reference', 'my $keep = [1]; my $x = $keep; Scalar::Util::weaken($x); $x = V' ],
    [ 'glob', 'my $x = *STDERR; $x = V' ],
    [ 'tied', 'tie my $x, "TS", 1; $x = V' ],
    [ 'read-only', 'for my $x (1) { $x = V }' ],
    [ 'loop', 'my @keep; for my $i (1 .. 2) { my $x = V; push @keep, \$x } my $x = $keep[0] == $keep[1] ? "same" : "distinct"' ],
    [ 'closure', 'my @subs; for my $i (1 .. 2) { my $x = V; push @subs, sub { $x } } my $x = show($subs[0]->()) . show($subs[1]->())' ],
    [ 'chained', 'my ($x, $y); $x = $y = V' ],
    [ 'used as value', 'my $x; my $y = ($x = V) . "|"; $x = $y' ],
    [ 'state', 'use feature "state"; state $x = V' ],
);
require Scalar::Util;
for my $t (@targets) {
    my ($name, $code) = @$t;
    my @lines;
    for my $v (@values) {
        (my $c = $code) =~ s/V/$v/g;
        $log = '';
        my $res = run("my \$src = 3; tie my \$ts, 'TS', 4.5; my \@arr = (6); 'abc' =~ /(b)/; "
                      . "$c; \$out = show(\$x) . ' ' . main::shape(\$x)",
                      "'done'");
        push @lines, "$v: $res | $log";
    }
    $log = '';
    group($name, @lines);
}

# what the fetches warn with, naming the variables
{
    my @lines;
    for my $code ('my @a; my $x = $a[2] + 1', 'my $r = []; my $x = $r->[2] + 1',
                  'my @m = ([]); my $x = $m[0][3] * 2', 'my $u; my @a = (1); my $x = $a[$u]',
                  'our @g; my $x = $g[1] . "x"', 'my $r = [1]; my $x = $$r[1] - 1',
                  'my @a; my $i = 3; my $x = $a[$i] / 1', 'my $r = [undef]; $r->[0] += 1',
                  'my $x; $x = $x + 1') {
        push @lines, "$code: " . run($code, "'done'");
    }
    group('warnings', @lines);
}
