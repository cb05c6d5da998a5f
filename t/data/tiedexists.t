package TA;
sub TIEARRAY { my ($c) = @_; return bless { a => [] }, $c }
sub FETCH { my ($s, $i) = @_; return $s->{a}[$i] }
sub STORE { my ($s, $i, $v) = @_; $s->{a}[$i] = $v }
sub FETCHSIZE { my ($s) = @_; return scalar(@{$s->{a}}) }
sub STORESIZE { my ($s, $n) = @_; $#{$s->{a}} = $n - 1 }
sub CLEAR { my ($s) = @_; @{$s->{a}} = () }
sub EXISTS { my ($s, $i) = @_; return exists $s->{a}[$i] }
sub DELETE { my ($s, $i) = @_; return delete $s->{a}[$i] }
sub EXTEND {}
package main;
tie my @t, 'TA';
@t = (1, 2, 3);
{
    local $t[5] = 'x';
    print scalar(@t), " ", $t[5], "\n";
}
print scalar(@t), " ", exists $t[5] ? "e" : "ne", "\n";
{
    delete local $t[0];
    print exists $t[0] ? "e" : "ne", "\n";
}
print $t[0], "\n";
delete $t[1];
@t = reverse @t;
print join(",", map { exists $t[$_] ? $t[$_] : "-" } 0 .. $#t), "\n";
