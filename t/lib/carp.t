# croak, carp and confess: the place they name and the message shape
use strict;
use warnings;
use Carp;
$SIG{__WARN__} = sub { print "warn: $_[0]" };

package Inner;
use Carp;
sub check { croak "bad value" unless $_[0] }
sub soft  { carp "soft warning" }
sub deep  { confess "deep trouble" }

package main;
eval { Inner::check(0) };
print "croak: $@";
Inner::soft();
sub outer { Inner::deep(@_) }
eval { outer(1, "two") };
print "confess: $@";
eval { croak "from main" };
print "main: $@";
eval { croak "with newline\n" };
print "newline: $@";
