# A range loop's counter made magical, held or read-only inside the body,
# and the order of a pass's temporaries' destruction against the next
# pass's first statement.
our @log;
package Obj;
sub new { bless { n => $_[1] }, $_[0] }
sub DESTROY { push @main::log, "destroy $_[0]{n}" }
package Watch;
sub TIESCALAR { bless { v => $_[1] }, $_[0] }
sub FETCH { push @main::log, "fetch"; $_[0]{v} }
sub STORE { push @main::log, "store $_[1]"; $_[0]{v} = $_[1] }
package main;

for my $i (1 .. 4) {
    push @log, "pass $i";
    tie $i, 'Watch', $i * 10 if $i == 2;
    push @log, "see $i";
}
print "@log\n";
@log = ();

sub mk { Obj->new($_[0]) }
for my $i (1 .. 3) {
    push @log, "start $i";
    mk($i);
}
push @log, "after";
print "@log\n";
@log = ();

for my $i (1 .. 3) {
    push @log, "go $i";
    mk("t$i")->{n} . push @log, "made";
}
print "@log\n";
@log = ();

my @held;
for my $i (1 .. 4) {
    push @held, \$i if $i % 2;
    $i .= "!";
}
print join(",", map { $$_ } @held), "\n";

my $caught = 0;
eval {
    for my $i (1 .. 3) {
        Internals::SvREADONLY($i, 1) if $i == 1;
        eval { $i = 5 };
        $caught++ if $@;
    }
};
print "caught $caught: $@";

my $t = 0;
for my $i (1 .. 3) { }
for my $i (1 .. 3) { $t += $i }
for my $i (1 .. 2) { for my $j (1 .. 2) { $t += $i * $j } }
for my $i (2147483646 .. 2147483647) { $t++ }
print "t $t\n";
