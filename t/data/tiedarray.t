package TA;
sub TIEARRAY { my ($c) = @_; return bless { a => [] }, $c }
sub FETCH { my ($s, $i) = @_; return $s->{a}[$i] }
sub STORE { my ($s, $i, $v) = @_; $s->{a}[$i] = $v }
sub FETCHSIZE { my ($s) = @_; return scalar(@{$s->{a}}) }
sub STORESIZE { my ($s, $n) = @_; $#{$s->{a}} = $n - 1 }
sub CLEAR { my ($s) = @_; @{$s->{a}} = () }
sub PUSH { my $s = shift; push @{$s->{a}}, @_ }
sub POP { my ($s) = @_; return pop @{$s->{a}} }
sub SHIFT { my ($s) = @_; return shift @{$s->{a}} }
sub UNSHIFT { my $s = shift; unshift @{$s->{a}}, @_ }
sub SPLICE { my $s = shift; my $o = shift; my $l = shift; return splice(@{$s->{a}}, $o, $l, @_) }
sub EXTEND {}
package main;
tie my @t, 'TA';
@t = (1, 2, 3);
push @t, 4;
unshift @t, 0;
print scalar(@t), " ", "@t", "\n";
print shift(@t), pop(@t), " ", "@t", "\n";
my @r = splice(@t, 1, 1, 'x', 'y');
print "@r|@t\n";
@t = reverse @t;
print "@t\n";
print $t[-1], " ", $#t, "\n";
{
    local $t[0] = 'L';
    print "@t\n";
}
print "@t\n";
