# Unicode properties in patterns come from the Unicode tables
use utf8;
binmode STDOUT, ":utf8";
my $s = "αβγ abc ДЖ ٣";
my @g = $s =~ /(\p{Greek}+)/g;
print "@g\n";
print $s =~ /\p{Cyrillic}/ ? "cyrillic\n" : "none\n";
print join(",", map { /^\p{Lu}$/ ? 1 : 0 } qw(Ж ж A a)), "\n";
print join(",", map { /^\p{IsDigit}$/ ? 1 : 0 } ("٣", "3", "x")), "\n";
my @w = "héllo wörld" =~ /(\w+)/g;
print scalar(@w), " $w[1]\n";
print "x" =~ /\P{Greek}/ ? "not greek\n" : "greek\n";
print "ß" =~ /^[\p{Ll}]$/ ? "class\n" : "no class\n";
eval { "a" =~ /\p{IsFooBar}/ };
print $@ =~ /^Can't find Unicode property definition "IsFooBar"/ ? "unknown\n" : $@;
# blocks by their long and short names
print join(",", map { ("α" =~ /\p{$_}/ ? 1 : 0) . ("a" =~ /\p{$_}/ ? 1 : 0) }
    qw(InGreek InGreekAndCoptic Block=Greek InBasicLatin InASCII)), "\n";
