# threads: the library checks its version and defines nothing
require VovoVuzoza;
$threads::VERSION = "2.0";
eval { VovoVuzoza::bootstrap("threads") };
(my $m = $@) =~ s/ at .*//s;
print "$m\n";
eval { VovoVuzoza::bootstrap("threads", "1.70") };
($m = $@) =~ s/ at .*//s;
print "$m\n";
$threads::VERSION = "1.75";
print VovoVuzoza::bootstrap("threads") ? 1 : 0, defined(&threads::new) ? 1 : 0, "\n";
print "subs: ", join(",", grep { defined &{"threads::$_"} } sort keys %threads::), "\n";
# the module loads, but importing it stops the program at compile time
eval "use threads; 1" or print $@;
require threads;
print "loaded $threads::VERSION\n";
