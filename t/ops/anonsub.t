use feature "state";
my $n = 5;
my $add = sub { $n + $_[0] };
print $add->(1), "\n";
my @subs;
for my $i (1 .. 3) {
    push @subs, sub { state $calls = 0; $calls++; "$i:$calls" };
}
print join(",", map { $_->() } @subs, @subs), "\n";
sub f { 1 }
undef &f;
print defined(&f) ? "defined\n" : "undefined\n";
