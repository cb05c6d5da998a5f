# A leading look-ahead constrains the start but does not anchor the match:
# a .* inside it stands for nothing at a line start.
for (['(?=.*)b', 'abc'], ['(?=.*?)(?i:ab|B)?b', 'aaAbbbb'], ['(?=.*b)y', "xa\nyb"],
     ['(?=.*c)b', 'abc'], ['(?=.*x)b', 'abc'], ['(?=[ab])\w', 'zzb'],
     ['(?=.*)(?=b)', "a\nb"], ['(?!.*a)b', 'bab']) {
    my ($p, $s) = @$_;
    (my $shown = $s) =~ s/\n/\\n/g;
    print "$p on $shown: ", ($s =~ /$p/i ? "at $-[0] [$&]" : "no match"), "\n";
}
