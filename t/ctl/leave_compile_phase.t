# Code run by native frames that are still running (a BEGIN block the
# compiler runs, a pattern's code block) cannot be left by a loop control
# or goto: each dies as if no loop or label were there.  A die while a
# string eval compiles comes back to that eval, wherever it was entered.
no warnings;
sub first_line { (split /\n/, $_[0])[0] }

my @leaving = (
    [ 'last out of BEGIN',    sub { for (1) { eval q{ BEGIN { last } 1 } or return first_line($@) } "left" } ],
    [ 'next out of BEGIN',    sub { for (1 .. 2) { eval q{ BEGIN { next } 1 } or return first_line($@) } "left" } ],
    [ 'labelled last',        sub { L: for (1) { eval q{ BEGIN { last L } 1 } or return first_line($@) } "left" } ],
    [ 'goto out of BEGIN',    sub { eval q{ BEGIN { goto OUT } 1 } or return first_line($@); OUT: "left" } ],
    [ 'last in nested BEGIN', sub { for (1) { eval q{ BEGIN { eval q{ BEGIN { last } }; die $@ if $@ } 1 }
                                              or return first_line($@) } "left" } ],
    [ 'last out of (?{ })',   sub { for (1) { eval { "a" =~ /(?{ last })/; 1 } or return first_line($@) } "left" } ],
    [ 'last L out of (??{ })', sub { L: for (1) { eval { "a" =~ /(??{ last L })/; 1 } or return first_line($@) } "left" } ],
    [ 'goto out of (?{ })',   sub { eval { "a" =~ /(?{ goto OUT2 })/; 1 } or return first_line($@); OUT2: "left" } ],
);
for my $c (@leaving) {
    my ($name, $code) = @$c;
    my $got = $code->();
    $got =~ s/ at \(.*//;
    print "$name: $got\n";
}
# a loop inside the block itself is still left as usual
my $n = 0;
eval q{ BEGIN { for (1 .. 5) { $n++; last if $_ == 2 } } 1 } or print "error: $@";
"a" =~ /(?{ for (1 .. 5) { $n++; last if $_ == 2 } })/;
print "inner loops: $n\n";

# a BEGIN that dies fails its own string eval, also when that eval runs in
# a code block, in an outer BEGIN, or in a handler the compiler calls
sub died { defined $_[0] ? "value $_[0]" : "undef, " . first_line($@) }
my @r;
"a" =~ /(?{ push @r, died(eval q{BEGIN { die "in block\n" } 1}) })/;
BEGIN { push @r, died(eval q{BEGIN { die "in BEGIN\n" } 1}) }
BEGIN { "a" =~ /(?{ push @r, died(eval q{BEGIN { die "block in BEGIN\n" } 1}) })/ }
# or in a warning handler the compiler of this very file calls
BEGIN { $SIG{__WARN__} = sub { push @r, died(eval q{BEGIN { die "warning handler\n" } 1}) } }
{ use warnings; my $masked; my $masked; }
BEGIN { delete $SIG{__WARN__} }
push @r, died(eval q{ BEGIN { $^H |= 0x1000; $^H{integer} = sub { push @r, died(eval q{BEGIN { die "handler\n" } 1}); $_[1] } }
                      7 });
print "$_\n" for @r;
print "still running\n";
