# Names with non-ASCII letters under "use utf8": plain, braced (in code
# and in strings), with combining marks, as subs and as hash keys.
use utf8;
binmode STDOUT, ":utf8";
my $café = "c"; my @naïve = (1, 2); my %größe = (k => "g");
my $日本 = "jp"; my $ж = "zh";
sub überall { "sub:" . shift }
print "$café @naïve $größe{k} ", überall(5), "\n";
# a braced name whose first character is not ASCII
print "[${日本}] [${ж}] [${ ж }] [${café}]\n";
print ${日本}, " ", ${ж}, " ", scalar(@{naïve}), "\n";
# a mark stays with the letter before it: e and e + U+0301 are two names
my $e = "plain"; my $é = "marked";
print "$e $é ${é}\n";
# bare words before "=>" and in subscripts
my %h = (ключ => "значение", ǅx => 2);
print "$h{ключ} $h{ǅx} ", join(",", sort keys %h), "\n";
# the limit counts bytes: a plain name holds 83 three-byte letters (249
# bytes), a braced one 84
sub try { my $r = eval shift; defined $r ? $r : $@ =~ /^(Identifier too long)/ ? $1 : "?$@" }
for my $n (83, 84, 85) {
    my $name = "日" x $n;
    print "$n: ", try("my \$$name = 7; \$$name"), " / ", try("\${$name} = 8; \${$name}"), "\n";
}
