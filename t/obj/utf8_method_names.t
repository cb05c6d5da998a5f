# Methods named outside ASCII, written literally under use utf8 and
# through a variable, on a class and on an object.
use utf8;
binmode STDOUT, ":utf8";
package Words;
sub ñame { "ñame(" . (ref $_[0] || $_[0]) . ")" }
sub 日本 { "日本" }
sub plain { "plain" }
package main;
my $o = bless {}, "Words";
my $m = "ñame";
print join(" ", Words->ñame, $o->ñame, $o -> ñame, $o->$m, Words->日本,
                $o->plain, Words->can("日本") ? "can" : "cannot"), "\n";
print eval { $o->ñamex; 1 } ? "found\n" : "missing\n";
