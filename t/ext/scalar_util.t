# Scalar::Util: questions about single values
use strict;
use warnings;
use Scalar::Util qw(blessed reftype refaddr weaken isweak readonly tainted
                    isvstring looks_like_number dualvar set_prototype openhandle);

print readonly(1), " ", looks_like_number(7), " ", looks_like_number("abc"), " ",
    blessed(bless {}, "Foo"), " ", reftype(bless [], "Foo"), "\n";

sub show { join " ", map { defined $_ ? $_ : "undef" } @_ }

# class and type
my $obj = bless \my $s, "Some::Class";
print show(blessed($obj), blessed([]), blessed("Foo"), blessed(undef), blessed(qr/x/)), "\n";
print show(map { reftype($_) } \1, [], {}, sub {}, \\1, \*STDOUT, $obj, "str", undef), "\n";
my $addr = refaddr($obj);
print $addr == 0 + $obj ? "addr ok" : "addr bad", " ", show(refaddr("x"), refaddr(undef)), "\n";

# weak references: the referent goes when its last strong reference does
my $strong = { k => 1 };
my $weak = $strong;
weaken($weak);
print isweak($weak) ? 1 : 0, isweak($strong) ? 1 : 0, " $weak->{k} ";
my $copy = $weak;
print isweak($copy) ? 1 : 0, " ";
undef $strong;
print defined($weak) ? "kept" : "gone", " ";
undef $copy;
print defined($weak) ? "kept\n" : "gone\n";

# read-only and version strings
my $rw = 5;
print readonly("const"), " ", readonly($rw), " ";
for my $alias (1) { print readonly($alias), " " }
print isvstring(v1.2.3) ? 1 : 0, isvstring("1.2.3") ? 1 : 0, isvstring(1.2) ? 1 : 0, " ";
print tainted($rw), tainted("x"), "\n";

# looks_like_number: the parse flags of the string, the number flags else
print show(map { looks_like_number($_) } 7, -3, 1.5, "12", " 12 ", "1e5", "0x10", "Inf",
           "1_000", "", undef), "\n";
{ package Numy; use overload "0+" => sub { 42 }, fallback => 1; }
print looks_like_number(bless {}, "Numy") ? "overloaded number\n" : "no\n";

# dualvar: the number and the string are separate
my $d = dualvar(5, "five");
print $d + 1, " $d ", dualvar(4294967295, "max") + 0, " ", dualvar(2.5, "x") * 2, " ",
    dualvar("7", "seven") + 0, "\n";
my $u = dualvar(1, "\x{263a}");
print length($u), " ", utf8::is_utf8($u) ? "utf8" : "bytes", "\n";

# set_prototype
sub proto_me { 1 }
set_prototype(\&proto_me, '$$');
print prototype(\&proto_me), " ";
set_prototype(\&proto_me, '');
print "[", prototype(\&proto_me), "] ";
my $ret = set_prototype(\&proto_me, undef);
print defined(prototype(\&proto_me)) ? "still" : "none", " ", $ret == \&proto_me ? "same" : "other", "\n";
eval { &set_prototype("proto_me", q($)) };
print $@;
eval { &set_prototype([], q($)) };
print $@;
eval { &Scalar::Util::dualvar(1) };
print $@;
eval { &Scalar::Util::blessed() };
print $@;

# openhandle: open or tied handles, globs and references to them
open(my $fh, "<", $0) or die;
print show(map { openhandle($_) ? "open" : "closed" } \*STDOUT, *STDERR, $fh, "STDIN", \"x", undef), "\n";
close $fh;
print openhandle($fh) ? "open\n" : "closed\n";
