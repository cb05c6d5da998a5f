# The full names of subs and globs as the program sees them: caller,
# glob stringification, warnings that name a sub, in main and in other
# packages, with UTF-8 names, names too long for a short buffer, and
# aliased globs (whose effective name counts).
use strict;
use warnings;

sub who { (caller(1))[3] }
sub plain { who() }
package Some::Deep::Pkg;
sub meth { main::who() }
package main;

print "main: ", plain(), "\n";
print "package: ", Some::Deep::Pkg::meth(), "\n";
print "anon: ", sub { who() }->(), "\n";
print "glob: ", *plain, " ", *Some::Deep::Pkg::meth, " ", *STDOUT, " ", *Some::Deep::Pkg::, "\n";
{
    no strict 'refs';
    my $long = ("P" x 120) . "::" . ("Q" x 120);
    eval "package $long; sub f { main::who() } 1" or die $@;
    my $got = "${long}::f"->();
    print "long package: ", length($got), " ", substr($got, -5), ", glob ", length(*{"${long}::f"}), "\n";
    my $lname = "n" x 250;
    eval "sub $lname { who() } 1" or die $@;
    print "long name: ", length(&{"main::$lname"}()), ", glob ", length(*{"main::$lname"}), "\n";
    # just below and at the length where the name no longer fits the buffer
    for my $len (246 .. 250) {
        my $n = "m" x $len;
        eval "sub $n { who() } 1" or die $@;
        print "$len: ", length(&{"main::$n"}()), " ", length(*{"main::$n"}), "\n";
    }
}
{
    use utf8;
    package Ünï::Cödé;
    sub ñame { main::who() }
    package main;
    my $n = Ünï::Cödé::ñame();
    print "utf8: ", (utf8::is_utf8($n) ? "wide " : "bytes "), length($n), "\n";
}
# an alias reports the name of the glob it was made from
*alias = \&plain;
print "alias: ", alias(), "\n";
*Other::imported = \&Some::Deep::Pkg::meth;
print "imported: ", Other::imported(), "\n";
# a warning that names a sub
{
    my $w = "";
    local $SIG{__WARN__} = sub { $w .= shift };
    my $depth = 0;
    my $deep;
    $deep = sub { $depth++ < 101 && $deep->() };
    sub named_deep { my $n = shift; named_deep($n - 1) if $n > 0 }
    named_deep(101);
    print "warning: ", $w =~ /(Deep recursion on subroutine "[^"]+")/ ? $1 : "none", "\n";
}
