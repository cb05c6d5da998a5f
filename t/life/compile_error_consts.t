# Constants whose scan croaks part way are freed with the failed compile:
# nothing is left for the final sweep.
for my $code ('my $x = "abc"; $x =~ tr/z-a/x/;', 'my $x = "abc"; $x =~ tr/a-c-e/x/;',
              'my $x = "abc"; $x =~ y/a-z/9-0/;') {
    eval $code for 1 .. 20;
    (my $e = $@) =~ s/ at \(eval \d+\) line \d+\.\n//;
    print "$e\n";
}
