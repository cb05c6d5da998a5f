#!zarn -w
# leaving a substitution's replacement code early pops its frame
for my $i (1 .. 2) {
    my $t = "ab";
    $t =~ s/(\w)/next if $i == 1; uc($1)/ge;
    print "$i $t\n";
}
my $u = "xy";
eval { $u =~ s/(\w)/die "died in replacement\n"/e };
print "u=$u $@";
sub in_sub { my $s = "abc"; $s =~ s/b/return "returned"/e; "not reached" }
print in_sub(), "\n";
