# Custom names for \N{...}: ":alias" with a hash or an alias file, the
# lookups beside them, and the import errors.
use lib '.';
{
    use charnames ":alias" => { e_ACUTE => "LATIN SMALL LETTER E WITH ACUTE",
                                private => 0xE8000, hexed => "U+263A",
                                "Two Words" => "SNOWMAN", SPACE => "NO-BREAK SPACE" };
    # an alias wins over the Unicode name it shadows; full names still work
    printf "%vx\n", "\N{e_ACUTE}\N{private}\N{hexed}\N{Two Words}\N{SPACE}\N{LATIN SMALL LETTER A}";
    print "\x{e9}x" =~ /^\N{e_ACUTE}X$/i ? "pattern\n" : "no pattern\n";
    {
        use charnames ":short";
        # a new import replaces the aliases of the enclosing scope
        print eval q{"\N{e_ACUTE}"; 1} ? "still there\n" : $@;
    }
    printf "%vx\n", "\N{e_ACUTE}";
}
{
    use charnames ":full", ":alias" => "test";
    printf "%vx\n", "\N{smiley}\N{sharp_s}\N{LF}";
}
{
    use charnames ":alias" => { a1 => "SPACE" }, ":alias" => { a2 => "TILDE" };
    printf "%vx\n", "\N{a1}\N{a2}";
}
# viacode and vianame know the Unicode names only
print charnames::viacode(0xE9), "|", defined charnames::vianame("e_ACUTE") ? "alias" : "no alias", "\n";

for my $code (q{use charnames ":alias" => { "1st" => "SPACE" }},
              q{use charnames ":alias" => { ok => "NO SUCH CHARACTER" }},
              q{use charnames ":alias" => { ok => undef }},
              q{use charnames ":alias"},
              q{use charnames ":alias" => [1]},
              q{use charnames ":alias" => "missing"},
              q{use charnames ":alias" => "../x"},
              q{use charnames ":alias" => "broken"},
              q{use charnames ":loose"}) {
    eval "$code; 1" and next;
    my ($first) = split /\n/, $@;
    $first =~ s/ at \(eval \d+\) line \d+\.$//;
    $first =~ s/ in \@INC.*//;
    print "$first\n";
}

# the lookups' arguments
$SIG{__WARN__} = sub { print "warn: $_[0]" };
print join("|", map { defined $_ ? $_ : "undef" } map { scalar charnames::viacode($_) }
                65, "0x41", "U+41", "u+41", "41", "263a", "0", "0x110000", "-1", "1.5", ""), "\n";
my @none = charnames::viacode(1, 2);
print scalar(@none), " ", defined charnames::viacode(undef) ? "defined" : "undef", "\n";
print charnames::vianame("LATIN CAPITAL LETTER A"), " ", charnames::vianame("U+41"), " ",
      charnames::vianame("BEL"), " ", charnames::vianame("HANGUL SYLLABLE GAG"), "\n";
