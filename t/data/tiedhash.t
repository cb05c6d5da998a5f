package TH;
sub TIEHASH { my ($c) = @_; return bless { h => {} }, $c }
sub FETCH { my ($s, $k) = @_; return $s->{h}{$k} }
sub STORE { my ($s, $k, $v) = @_; $s->{h}{$k} = $v }
sub EXISTS { my ($s, $k) = @_; return exists $s->{h}{$k} }
sub DELETE { my ($s, $k) = @_; return delete $s->{h}{$k} }
sub CLEAR { my ($s) = @_; %{$s->{h}} = () }
sub FIRSTKEY { my ($s) = @_; my @k = sort keys %{$s->{h}}; return $k[0] }
sub NEXTKEY { my ($s, $last) = @_; my @k = sort keys %{$s->{h}}; for my $i (0 .. $#k) { return $k[$i + 1] if $k[$i] eq $last } return undef }
package main;
tie my %t, 'TH';
%t = (a => 1, b => 2, c => 3);
print scalar(keys %t), " ", join(",", keys %t), " ", join(",", values %t), "\n";
print join(",", @t{'a', 'c'}), "\n";
{
    local $t{a} = 10;
    local $t{new} = 5;
    print $t{a}, " ", exists $t{new} ? "new" : "none", "\n";
}
print $t{a}, " ", exists $t{new} ? "new" : "none", "\n";
{
    delete local $t{b};
    print exists $t{b} ? "b" : "nob", "\n";
}
print $t{b}, "\n";
my $d = delete $t{c};
print $d, " ", join(",", keys %t), "\n";
while (my ($k, $v) = each %t) { print "$k=$v;" }
print "\n";
print %t ? "true" : "false", "\n";
