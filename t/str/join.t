# join over plain strings and over everything else: empty and undef
# pieces, numbers, the target among the pieces, wide and byte strings,
# use bytes, ties, overloading, and long results.
no warnings;
my @a = ("ab", "", "c", 12, 3.5, undef);
print join("-", @a), "|", join("", @a), "|", join(", ", "x"), "|", join(",",), "|\n";
print join("-", "only"), "|", join("::", "", ""), "|", join("<>", ("z") x 5), "\n";
my $s = "q";
$s = join($s, "a", $s, "b");
print "$s\n";
my $t = "t";
$t = join(",", $t, $t);
print "$t\n";
my $u = join("\x{263a}", "a", "b");
print length($u), " ", (utf8::is_utf8($u) ? 1 : 0), "\n";
my $v = join("-", "a", "\x{100}", "b");
print length($v), " ", (utf8::is_utf8($v) ? 1 : 0), "\n";
my @big = map { "x" x $_ } 0 .. 50;
my $j = join("::", @big);
print length($j), " ", substr($j, 0, 12), " ", substr($j, -5), "\n";
print join(0, 1, 2, 3), " ", join(1.5, "a", "b"), "\n";
{ use bytes; my $w = join("-", "a", "\x{100}"); print length($w), "\n" }
{ package T; sub TIESCALAR { bless [] } sub FETCH { "F" . ++$main::fetches } }
tie my $tv, 'T';
print join("+", "a", $tv, "b", $tv), " fetched $fetches\n";
{ package O; use overload '""' => sub { "OBJ" } }
my $obj = bless {}, 'O';
print join("/", 1, $obj), " ", join($obj, 1, 2), "\n";
my $acc = "keep";
$acc = join("", $acc, "-more") for 1 .. 3;
print "$acc\n";
my @n = (1 .. 5);
my $ns = join(",", @n);
print "$ns ", join("", map { $_ * 2 } @n), "\n";
