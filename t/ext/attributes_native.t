# attributes: the built-in attributes applied and reported by the library
use strict;
use warnings;
use attributes ();

sub f :lvalue { my $x }
sub g {}
print join(",", attributes::get(\&f)), "|", attributes::reftype(bless [], "X"), "|",
    join(",", attributes::_modify_attrs(\&g, "method", "shared", "-lvalue", "Foo")), "|",
    join(",", attributes::_fetch_attrs(\&g)), "|", attributes::_guess_stash(sub {}), "\n";
eval { attributes::_modify_attrs(\my $y, "-shared") };
print $@;

# lvalue then -lvalue leaves the bit clear; both bits report lvalue first
sub h {}
attributes::_modify_attrs(\&h, "lvalue");
print join(",", attributes::_fetch_attrs(\&h)), " ";
attributes::_modify_attrs(\&h, "-lvalue");
print "[", join(",", attributes::_fetch_attrs(\&h)), "] ";
attributes::_modify_attrs(\&h, "method", "lvalue");
print join(",", attributes::_fetch_attrs(\&h)), "\n";

# on variables: shared applies, the sub attributes and look-alikes come back
my @v;
print join(",", attributes::_modify_attrs(\@v, "shared", "method", "lvalue", "sharedx", "-method")),
    " [", join(",", attributes::_fetch_attrs(\@v)), "] [", join(",", attributes::_modify_attrs(\@v)), "]\n";
print join(",", attributes::_modify_attrs(\&g, "shared", "LVALUE", "lvalues")), "\n";

# where a referent belongs
no warnings 'once';
package Other;
sub in_other {}
my $anon = sub {};
package main;
print join(" ", map { defined $_ ? $_ : "undef" }
    attributes::_guess_stash(\&Other::in_other), attributes::_guess_stash($anon),
    attributes::_guess_stash(bless {}, "Blessed"), attributes::_guess_stash([]),
    attributes::_guess_stash(\*Other::glob), attributes::_guess_stash(\*STDOUT)), "\n";

# reftype of each kind, blessed or not
print join(" ", map { attributes::reftype($_) } \1, [], {}, sub {}, \\1, \*STDOUT, qr/x/,
           bless({}, "Y")), "\n";

# usage texts
eval { &attributes::reftype() };
print $@;
eval { attributes::reftype("x") };
print $@;
eval { attributes::reftype(undef) };
print $@;
eval { attributes::_modify_attrs() };
print $@;
eval { &attributes::_fetch_attrs(\&g, 1) };
print $@;
eval { attributes::_guess_stash("str") };
print $@;

# the declarations go through the module: built-in ones apply, others are
# offered to the package
sub lv :lvalue { $main::lvslot }
lv() = 5;
print "lvalue sub: $main::lvslot\n";
{
    package Attr;
    my @seen;
    sub MODIFY_CODE_ATTRIBUTES { my ($pkg, $ref, @a) = @_; push @seen, @a; return grep { $_ ne 'Mine' } @a }
    sub FETCH_CODE_ATTRIBUTES { ("Mine") }
    sub marked :Mine :method {}
    print "offered: @seen, get: ", join(",", attributes::get(\&marked)), "\n";
    eval 'sub bad :Unknown {} 1' or print $@ =~ /^Invalid CODE attribute: Unknown/ ? "refused Unknown\n" : $@;
}
