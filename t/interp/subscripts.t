my @a = (10, 20); my %h = (k => "v", 'a b' => "s");
my $r = [{ x => "deep" }]; my $o = "obj";
print "$a[1] $h{k} $r->[0]{x} $r->[0]->{x} $h{'a b'}\n";
print "$a[-1] $a[$#a] $a[0+1]\n";
print "$o->method $o-> $o- >\n";
print "${o}[0] $o [0] @{[ scalar @a ]}\n";
my $i = 0;
print "$a[$i]$h{k}\n";
