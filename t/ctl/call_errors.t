# calls that cannot be made, and AUTOLOAD standing in for missing subs
eval { nosuch(1) };
print $@;
sub declared;
eval { declared() };
print $@;
my $nothing;
eval { $nothing->() };
print $@;
eval { return 1 };
print "return from eval block: [$@]\n";
package WithAuto;
our $AUTOLOAD;
sub AUTOLOAD { print "autoloaded $AUTOLOAD\n" }
missing_here(1);
package main;
print "done\n";
