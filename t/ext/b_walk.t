# Walks the op trees of script-test programs (compiled with -c) calling
# every accessor of each op's class and of the values and records reached
# from the ops: a wrong class for an op or value reads outside its record,
# which ends the run with a signal (or a report under the sanitizers).
# tools/b-walk-all walks every program.
use Cwd qw(getcwd abs_path);
my $zarn = abs_path($^X);
my $lib = getcwd() . "/b_walk";
my @all = sort split /\n/, `find .. -name '*.t'`;
my @mine = grep { m{/ext/b_[a-z_]+\.t$} && !m{/b_walk\.t$} } @all;
my %pick = map { $_ => 1 } @mine, @all[grep { $_ % 20 == 0 } 0 .. $#all];
my ($walked, @bad) = (0);
for my $t (sort keys %pick) {
    my ($dir, $file) = $t =~ m{^(.*)/([^/]+)$};
    my $out = `cd $dir && $zarn -I$lib -MBWalk -c $file 2>&1`;
    my $sig = $? & 127;
    if ($sig || $out =~ /AddressSanitizer|runtime error:/) {
        push @bad, "$t: " . ($sig ? "signal $sig" : "sanitizer report");
    } elsif ($out =~ /^bwalk: (\d+) ops/m && $1 > 0) {
        $walked++;
    }
}
print "walked most: ", ($walked >= 0.9 * keys %pick ? "yes" : "no, $walked of " . keys %pick), "\n";
print "failed: ", (@bad ? join("; ", @bad) : "none"), "\n";
