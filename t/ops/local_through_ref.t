# local of a whole variable reached through a reference dies, and leaves
# the referent as it was; through a name or an element it localizes.
our @a = (1, 2);
our %h = (k => 1);
our $s = 5;
our $t = 6;
my ($ar, $hr, $sr) = (\@a, \%h, \$s);
my $name = "a";

sub state { join " ", "[@a]", "{" . join(",", map "$_=$h{$_}", sort keys %h) . "}", $s, $t }

my @cases = (
    # dies
    'local @$ar; 1',
    'local %$hr; 1',
    'local $$sr; 1',
    'local @{$ar}; 1',
    'local @$ar = (3); 1',
    'local (@$ar) = (3); 1',
    'local %$hr = (z => 1); 1',
    'local %{$hr} = (); 1',
    'local ($t, @$ar) = (0, 9); 1',
    'local $$sr = 4; 1',
    'local ($$sr) = 4; 1',
    'sub aref { \@a } local @{aref()} = (8); 1',
    # localizes
    'no strict "refs"; local @{"a"} = (5); "@a"',
    'no strict "refs"; local ${"s"} = 7; $s',
    'no strict "refs"; local %{"h"} = (n => 2); join ",", %h',
    'no strict "refs"; local @$name = (6, 6); "@a"',
    'local $hr->{k} = 2; $h{k}',
    'local $hr->{new} = 2; exists $h{new} ? "added" : "missing"',
    'local $ar->[0] = 9; $a[0]',
    'local $$hr{k} = 3; $h{k}',
    'local ${$ar}[1] = 8; $a[1]',
    'local @$ar[0, 1] = (7, 7); "@a"',
    'local @$hr{"k"} = (4); $h{k}',
);

my $before = state();
for my $code (@cases) {
    my $r = eval $code;
    my $err = $@;
    $err =~ s/ at \(eval \d+\) line \d+\.\n\z//;
    my $after = state();
    printf "%-58s %s%s\n", $code, defined $r ? "=> $r" : "dies: $err",
        $after eq $before ? "" : "  (left $after)";
}
print "end: ", state(), "\n";
