# compiled only: the checks croak while the code is compiled
for my $code ('delete f(1);', 'delete $x;', 'exists f();', 'exists $x;', 'exists &g;',
              'my @a; delete $a[0];', 'my %h; delete $h{a}{b};', 'my %h; delete @h{1, 2};',
              'my @a; exists $a[1];') {
    eval "if (0) { $code }";
    print $@ eq "" ? "ok: $code\n" : $@;
}
