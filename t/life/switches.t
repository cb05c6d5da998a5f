# The line-processing switches, each run on a small input file.
my $in = "/tmp/zarn-life-sw-$$";
sub put { open my $f, '>', $_[0] or die "$_[0]: $!"; print $f $_[1]; close $f }
put($in, "a b c\nd:e f\n");
my @cases = (
    [ q{-ne 'print if /d/'},                 "d:e f\n" ],
    [ q{-pe 's/a/A/'},                       "A b c\nd:e f\n" ],
    [ q{-lane 'print $F[1]'},                "b\nf\n" ],
    [ q{-F: -lane 'print $F[0]'},            "a b c\nd\n" ],
    [ q{-F/e/ -ane 'print scalar @F'},       "12" ],
    [ q{-lne 'print length'},                "5\n5\n" ],
    [ q{-0777 -ne 'print length'},           "12" ],
    [ q{-l -0777 -ne 'print length'},        "12\n" ],
    [ q{-00 -ne 'print "[$_]"'},             "[a b c\nd:e f\n]" ],
    [ q{-l072 -ne 'print $.'},               "1:2:" ],
    [ q{-s -e 'print "$x $y"' -- -x -y=why}, "1 why" ],
    [ q{-e 'print "@ARGV"' a b},             "a b $in" ],
);
for my $c (@cases) {
    my ($sw, $want) = @$c;
    my $got = `$^X $sw $in 2>&1`;
    print $got eq $want ? "ok" : "not ok [$got]", " - $sw\n";
}
# -i edits in place, with and without a backup
put($in, "one\ntwo\n");
system($^X, '-i.bak', '-pe', 's/o/0/', $in) == 0 or print "not ok - -i.bak status $?\n";
print `cat $in`, `cat $in.bak`;
system($^X, '-i', '-ne', 'print unless /tw/', $in);
print `cat $in`;
print -e "$in.bak" ? "backup kept\n" : "backup gone\n";
unlink $in, "$in.bak";
