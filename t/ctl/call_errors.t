# calls that cannot be made, and AUTOLOAD standing in for missing subs
eval { nosuch(1) };
print $@;
sub declared;
eval { declared() };
print $@;
my $nothing;
eval { $nothing->() };
print $@;
# a method call with nothing for an invocant (an empty block in its
# place), after calls that left values in the stack slots it would read
for my $name (qw(e new)) {
    my @junk = map { bless {}, 'Junk' } 1 .. 3;
    eval "$name {}; 1" or do { (my $e = $@) =~ s/ at .*//s; print "$e\n" };
}
eval { return 1 };
print "return from eval block: [$@]\n";
package WithAuto;
our $AUTOLOAD;
sub AUTOLOAD { print "autoloaded $AUTOLOAD\n" }
missing_here(1);
package main;
print "done\n";
