# ++ and -- as statements on lexicals: the value, its form afterwards, and
# what magic sees, for each kind of value a lexical can hold; integers at
# the ends of their range leave the integer form as the op always did.
use B;
sub shape { my $o = B::svref_2object(\$_[0]); sprintf "%s:%x", ref($o), $o->FLAGS & 0x8000ff00 }

my @kinds = (
    [ zero => sub { 0 } ], [ minus_one => sub { -1 } ], [ max => sub { 2147483647 } ],
    [ min => sub { -2147483648 } ], [ unsigned => sub { 4294967295 } ],
    [ double => sub { 2.5 } ], [ whole_double => sub { my $one = 1; 3 / $one } ],
    [ numeric_string => sub { "9" } ], [ magic_string => sub { "az" } ], [ string_z => sub { "Zz" } ],
    [ undef => sub { undef } ], [ empty => sub { "" } ],
    [ int_then_string => sub { my $x = 5; my $s = "$x"; $x } ],
    [ string_then_int => sub { my $x = "7"; my $n = $x + 0; $x } ],
);
for my $k (@kinds) {
    my ($name, $make) = @$k;
    my $up = $make->();
    ++$up;
    my $up2 = $make->();
    $up2++;
    my $down = $make->();
    --$down;
    my $down2 = $make->();
    $down2--;
    printf "%-16s ++ %s %s | post %s %s | -- %s %s | post %s %s\n", $name,
        map { (defined $_ ? $_ : 'undef', shape($_)) } $up, $up2, $down, $down2;
}

# a counter taken by a closure and by reference keeps counting in place
my $c = 0;
my $get = sub { $c };
my $ref = \$c;
for (1 .. 3) { $c++; ++$c }
--$c;
print "shared $c ", $get->(), " $$ref\n";

# a reference in a lexical counts by its address, read as numeric
# context reads it (unsigned), and is a plain number after
my $r = [];
my $addr = 0 + $r;
$r++;
print "ref ", ($r == $addr + 1 ? 'ok' : 'no'), ' ', (ref \$r), "\n";
my %h = (k => [$r]);
my $eaddr = 0 + $h{k};
$h{k}--;
print "element ref ", ($h{k} == $eaddr - 1 && $h{k} > 0 ? 'ok' : 'no'), "\n";

# a read-only alias refuses, a tied lexical fetches and stores once each
for my $x (1) { eval { ++$x }; (my $e = $@) =~ s/ at .*//s; print "alias: $e\n" }
package Logged;
sub TIESCALAR { bless { v => $_[1] }, $_[0] }
sub FETCH { push @main::log, "fetch $_[0]{v}"; $_[0]{v} }
sub STORE { push @main::log, "store $_[1]"; $_[0]{v} = $_[1] }
package main;
our @log;
tie my $t, 'Logged', 41;
++$t;
$t--;
$t++;
print "tied @log\n";
