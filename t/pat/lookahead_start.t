# A leading look-ahead constrains the start but does not anchor the match:
# a .* inside it stands for nothing at a line start.
for (['(?=.*)b', 'abc'], ['(?=.*?)(?i:ab|B)?b', 'aaAbbbb'], ['(?=.*b)y', "xa\nyb"],
     ['(?=.*c)b', 'abc'], ['(?=.*x)b', 'abc'], ['(?=[ab])\w', 'zzb'],
     ['(?=.*)(?=b)', "a\nb"], ['(?!.*a)b', 'bab']) {
    my ($p, $s) = @$_;
    (my $shown = $s) =~ s/\n/\\n/g;
    print "$p on $shown: ", ($s =~ /$p/i ? "at $-[0] [$&]" : "no match"), "\n";
}

# a look-ahead's \w takes Latin-1 letters of a UTF-8 subject: narrowing by
# it keeps them, for m//, split and s/// (which test the start first)
my $k = "K\x{df}";
utf8::upgrade($k);
print "wide pattern: ", ($k =~ /(?=\w)\x{df}(?:\x{100})?/ ? "at $-[0]" : "no match"), "\n";
print "byte pattern: ", ($k =~ /(?=\w)\x{df}x?/ ? "at $-[0]" : "no match"), "\n";
my @parts = split /(?=\w)\x{df}/, "aK\x{df}b\x{100}";
print "split: ", scalar(@parts), " parts\n";
(my $c = "aK\x{df}b\x{100}") =~ s/(?=\w)\x{df}/X/;
print "subst: ", ($c eq "aKXb\x{100}" ? "replaced" : "missed"), "\n";
print "sharp s after \\w: ", ("\x{100}\x{df}" =~ /(?=\w)[\x{df}\x{e9}]/ ? "at $-[0]" : "no match"), "\n";
