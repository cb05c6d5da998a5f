# tied hashes take part in the key-set comparison; magic is read once
package KeysOnly;
sub TIEHASH { my ($c, @k) = @_; bless { map { $_ => 1 } @k }, $c }
sub FETCH { 1 }
sub EXISTS { exists $_[0]{$_[1]} }
my %it;
sub FIRSTKEY { my @k = sort keys %{$_[0]}; $it{$_[0]} = \@k; shift @k }
sub NEXTKEY { shift @{$it{$_[0]}} }
package main;
tie my %t, 'KeysOnly', qw(a b);
print "tied ~~ same: ", (\%t ~~ { a => 1, b => 2 } ? "yes" : "no"), "\n";
print "same ~~ tied: ", ({ b => 0, a => 0 } ~~ \%t ? "yes" : "no"), "\n";
print "tied ~~ more: ", (\%t ~~ { a => 1, b => 2, c => 3 } ? "yes" : "no"), "\n";
print "key in tied: ", ("a" ~~ \%t ? "yes" : "no"), "\n";
{
  use integer;
  print "integer: ", (3.7 ~~ 3 ? "yes" : "no"), "\n";
}
print "float: ", (3.7 ~~ 3 ? "yes" : "no"), "\n";
# references to other kinds compare as strings
my $x = 1;
my $r = \$x;
print "scalar ref: ", ($r ~~ $r ? "yes" : "no"), " ", ("$r" ~~ $r ? "yes" : "no"), " ", (\$x ~~ \my $y ? "yes" : "no"), "\n";
