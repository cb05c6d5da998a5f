# attributes on subs and variables: built-ins pass, package handlers see
# the rest, unknown ones are compile-time (or, for lexicals, run-time) errors
use strict;
use warnings;
package Tagger;
my @seen;
sub MODIFY_CODE_ATTRIBUTES {
    my ($pkg, $ref, @attrs) = @_;
    push @seen, "CODE(" . join(",", @attrs) . ")";
    return grep { !/^(?:Cached|Tag\(.*\))$/ } @attrs;
}
sub MODIFY_SCALAR_ATTRIBUTES {
    my ($pkg, $ref, @attrs) = @_;
    push @seen, "SCALAR(@attrs)=" . (defined $$ref ? $$ref : "undef");
    return;
}
sub FETCH_CODE_ATTRIBUTES { return ("Cached") }
sub cached :Cached :Tag(a b) { 42 }
my $lv = 0;
sub lv :lvalue { $lv }
for my $i (1 .. 2) { my $x :Watched = $i; }
package main;
use attributes ();
Tagger::lv() = 5;
print "lvalue: ", Tagger::lv(), "\n";
print "seen: @seen\n";
{ package Tagger; print "get: ", join(",", attributes::get(\&Tagger::cached)), "\n"; }
print "reftype: ", join(",", map { attributes::reftype($_) } bless({}, "X"), \1, [], sub {}), "\n";
my $y :shared = 3;
print "shared: $y\n";
for my $src ('package Tagger; sub bad :Nope { }',
             'package Tagger; sub bad2 :Nope :Other(1) { }',
             'sub nohandler :Cached { }') {
    eval $src;
    (my $e = $@) =~ s/\n.*//s;
    print "error: $e\n";
}
