# Exporter: defaults, tags, negation, patterns, borrowed import, failures
use strict;
use warnings;
BEGIN {
    package Mod;
    use Exporter 'import';      # borrowed, not inherited
    our @EXPORT      = qw(one two);
    our @EXPORT_OK   = qw(three $scalar @list risky);
    our %EXPORT_TAGS = (nums => [qw(one two three)]);
    our @EXPORT_FAIL = qw(risky);
    our $scalar = "sv";
    our @list = (1, 2);
    sub one { 1 } sub two { 2 } sub three { 3 } sub risky { "r" }
    sub export_fail { my $class = shift; grep { $_ ne 'risky' || !$ENV{ALLOW} } @_ }
    $INC{'Mod.zm'} = 1;
}
package A; use Mod;                 print "default: ", one() + two(), " ", defined(&A::three) ? "three" : "-", "\n";
package B; use Mod qw(:nums !two);  print "tag minus: ", defined(&B::one) + defined(&B::three), " ", defined(&B::two) ? "two" : "-", "\n";
package C; use Mod qw(/^t/);        print "pattern: ", join(",", grep { defined &{"C::$_"} } qw(one two three)), "\n";
package D; use Mod qw($scalar @list); our ($scalar, @list); print "vars: $scalar @list\n";
package main;
for my $args (['nothere'], [':nope'], ['risky']) {
    my @w;
    local $SIG{__WARN__} = sub { push @w, @_ };
    local $ENV{ALLOW} = 0;
    eval { Mod->import(@$args); 1 } and print "no error for @$args\n";
    (my $e = $@) =~ s/ at .*//s;
    s/ at \S+ line \d+\.$//m for @w;
    print "@$args: ", join("", @w), "  $e\n";
}
BEGIN { $ENV{ALLOW} = 1 }
package E; use Mod qw(risky); print "allowed: ", risky(), "\n";
