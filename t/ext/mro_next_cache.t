# next::method and qualified method calls, each made many times: the
# names they look up (UTF-8, over-long, redefined, deleted) give the
# same method or the same error at every call.
use strict;
use warnings;
use utf8;
binmode STDOUT, ':utf8';
# the library's file and line are not the test's business
$SIG{__DIE__} = sub { my $m = shift; $m =~ s{ at \S+/mro\.zm line \d+\.}{ in mro.zm.}; die $m };

# UTF-8 packages and method names
{
    package Bäse; sub grüß { "Bäse::grüß" } sub plain { "Bäse::plain" }
    package Kïd; use mro 'c3'; our @ISA = ('Bäse');
    sub grüß { "Kïd>" . $_[0]->next::method }
    sub plain { "Kïd>" . $_[0]->next::method }
    sub lone { $_[0]->next::method }
    sub lönë { $_[0]->next::method }
    sub maybe { my @r = $_[0]->maybe::next::method; scalar(@r) }
}
my $k = bless {}, 'Kïd';
print join(" ", map { $k->grüß } 1 .. 3), "\n";
print join(" ", map { $k->plain } 1 .. 3), "\n";
for (1 .. 2) {
    eval { $k->lone };
    print "lone: $@";
    eval { $k->lönë };
    print "lönë: $@";
    print "maybe: ", $k->maybe, "\n";
}

# a full name longer than any buffer a name is put together in: a long
# package and a long method, each within the length of an identifier
my $pkg = "Long" . ("x" x 190);
my $meth = "m" . ("e" x 100);
eval qq{
    package ${pkg}Base; sub $meth { "long base" }
    package ${pkg}Kid; use mro 'c3'; our \@ISA = ('${pkg}Base');
    sub $meth { "long kid>" . \$_[0]->next::method }
    sub ${meth}2 { \$_[0]->next::method }
    1;
} or die $@;
my $lk = bless [], "${pkg}Kid";
print length("${pkg}Kid::$meth"), " ", join(" | ", map { $lk->$meth } 1 .. 2), "\n";
for (1 .. 2) {
    eval { $lk->${\"${meth}2"} };
    (my $err = $@) =~ s/\Q$pkg\E/PKG/g;
    $err =~ s/\Q$meth\E/METH/g;
    print "none: $err";
}

# redefining the next method is seen at the next call
{
    package P1; sub v { "P1 first" }
    package P2; use mro 'c3'; our @ISA = ('P1'); sub v { "P2>" . $_[0]->next::method }
}
my $p = bless {}, 'P2';
print $p->v, "\n";
{ no warnings 'redefine'; *P1::v = sub { "P1 second" }; }
print $p->v, "\n";
@P2::ISA = ();
eval { $p->v };
print "no parent: $@";
@P2::ISA = ('P1');
print $p->v, "\n";

# qualified calls name their package at each call
{
    package Q; sub new { bless {}, shift }
    package Other; sub m { "Other::m(" . ref($_[0]) . ")" }
}
my $q = Q->new;
print join(" ", map { $q->Other::m } 1 .. 2), "\n";
my $name = "Other::m";
print $q->$name, "\n";
{ no strict 'refs'; delete $::{"Other::"}; }
eval { $q->Other::m };
print "deleted: $@";
eval q{ package Other; sub m { "new Other::m" } 1 } or die $@;
print $q->Other::m, "\n";
for (1 .. 2) {
    eval { $q->Nowhere::m };
    print "nowhere: $@";
}
{
    package Lätin; sub m { "Lätin::m" }
}
my $ln = "Lätin::m";
utf8::upgrade($ln);
print $q->$ln, "\n";
print $q->SUPER::can('new') ? "SUPER can\n" : "SUPER cannot\n";
