# Tied hashes: element access, iteration, scalar(), and method failures.
package H;
sub TIEHASH { my $c = shift; print "TIEHASH\n"; bless { h => {@_} }, $c }
sub FETCH { print "FETCH $_[1]\n"; $_[0]{h}{$_[1]} }
sub STORE { print "STORE $_[1] $_[2]\n"; $_[0]{h}{$_[1]} = $_[2] }
sub EXISTS { print "EXISTS $_[1]\n"; exists $_[0]{h}{$_[1]} }
sub DELETE { print "DELETE $_[1]\n"; delete $_[0]{h}{$_[1]} }
sub CLEAR { print "CLEAR\n"; %{$_[0]{h}} = () }
sub FIRSTKEY { print "FIRSTKEY\n"; my @k = sort keys %{$_[0]{h}}; $_[0]{k} = \@k; shift @k }
sub NEXTKEY { print "NEXTKEY $_[1]\n"; shift @{$_[0]{k}} }
sub SCALAR { print "SCALAR\n"; scalar %{$_[0]{h}} ? "yes" : 0 }
sub DESTROY { print "DESTROY\n" }
package NoScalar;
sub TIEHASH { bless { n => $_[1] }, $_[0] }
sub FIRSTKEY { print "FIRSTKEY\n"; $_[0]{n} ? "k" : undef }
package main;
our %h;
tie %h, 'H', a => 1, b => 2;
print "-- fetch\n";  print "a=$h{a}\n";
print "-- store\n";  $h{c} = 3;
print "-- exists\n"; print exists $h{zz} ? "yes\n" : "no\n";
print "-- delete\n"; print "deleted ", delete $h{c}, "\n";
print "-- keys\n";   print join(",", keys %h), "\n";
print "-- each\n";   while (my ($k, $v) = each %h) { print "pair $k $v\n" }
print "-- scalar\n"; print "bool: ", (%h ? "true" : "false"), "\n";
print "-- local\n";  { local $h{a} = 5; print "in: $h{a}\n"; } print "out: $h{a}\n";
print "-- local new\n"; { local $h{new} = 1; } print exists $h{new} ? "new stays\n" : "new gone\n";
print "-- clear\n";  %h = ();
print "-- empty\n";  print "bool: ", (%h ? "true" : "false"), "\n";
untie %h;
# without SCALAR, truth comes from FIRSTKEY
for my $n (0, 1) { tie my %s, 'NoScalar', $n; print "noscalar $n: ", (%s ? "true" : "false"), "\n"; }
# a method that dies propagates the error and leaves the tie working
package Dies;
sub TIEHASH { bless {}, shift }
sub FETCH { die "fetch failed for $_[1]\n" }
sub STORE { $_[0]{$_[1]} = $_[2] }
package main;
my %d;
tie %d, 'Dies';
my $v = eval { $d{k} };
print "died: $@";
$d{k} = 1;
print "still tied: ", ref(tied %d), "\n";
eval { my $x = $d{a} . $d{b} };
print "died again: $@";
# a missing method is reported by name
eval { exists $d{k} };
print "missing: ", ($@ =~ /^Can't locate object method "EXISTS" via package "Dies"/ ? "ok" : "not ok $@"), "\n";
# untie from inside a method
package SelfUntie;
sub TIEHASH { bless {}, shift }
sub FETCH { untie %main::u; "gone" }
package main;
our %u;
tie %u, 'SelfUntie';
print "self untie: $u{x}\n";
print "after: ", (tied %u ? "tied" : "untied"), "\n";
