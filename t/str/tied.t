# the string ops fetch a tied value as often as they read it
package Counter;
sub TIESCALAR { my ($c, $v) = @_; my $n = 0; bless { v => $v, n => 0 }, $c }
sub FETCH { my $s = shift; $s->{n}++; $s->{v} }
sub STORE { my ($s, $v) = @_; $s->{v} = $v }
package main;
my $obj = tie my $sep, "Counter", ":";
my $j = join($sep, "a", "b", "c");
print "$j $obj->{n}\n";
$obj->{n} = 0;
my $l = length($sep); print "$l $obj->{n}\n";
$obj->{n} = 0;
my $u = uc($sep) . lc($sep); print "$u $obj->{n}\n";
$obj->{n} = 0;
my $cc = $sep . $sep; print "$cc $obj->{n}\n";
$obj->{n} = 0;
tie my $str, "Counter", "hello";
my $o2 = tied $str;
substr($str, 0, 1) = "J"; print $o2->{v}, "\n";
print index($str, "l"), " ", $o2->{n}, "\n";
