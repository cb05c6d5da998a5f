# "no warnings 'untie'" silences the inner-references warning, and only it.
use warnings;
$SIG{__WARN__} = sub { print "warn: $_[0]" };
package Plain; sub TIESCALAR { bless [], shift } sub FETCH { 0 } sub STORE {}
package main;
{ no warnings 'untie'; my $w; my $k = tie $w, 'Plain'; untie $w; print "untie quiet\n"; my $u; my $s = "a" . $u; }
{ my $w; my $k = tie $w, 'Plain'; untie $w; }
