my @f = map { "/tmp/zarn-io-argv-$$-$_" } 1..3;
for my $i (0..2) { open(my $o, ">", $f[$i]) or die; print $o map { "f$i l$_\n" } 1..$i+1; close $o }
@ARGV = @f;
while (<>) { chomp; my $b = $ARGV; $b =~ s/.*-//; print "$b $.: $_", (eof(ARGV) ? " [eof]" : ""), (eof() ? " [EOF]" : ""), "\n"; }
print "after: ", scalar(@ARGV), "\n";
@ARGV = ($f[0], "/nonexistent/zarn-argv-missing", $f[1]);
my @all = <>; print scalar(@all), " lines\n";
@ARGV = @f;
while (<>) { print "$.\n" if eof(ARGV); close ARGV if eof(ARGV) }
# "-" is standard input, once
@ARGV = ($f[0], "-");
while (<>) { (my $n = $ARGV) =~ s/.*-(?=.)//; print "$n: $_" }
print "stdin eof: ", (eof(STDIN) ? 1 : 0), "\n";
unlink @f;
