# Under taint mode the paths File::Glob returns are tainted.
use File::Glob ":bsd_glob";
my ($first) = bsd_glob("/etc/host*");
eval { chmod 0644, $first };
print $@ =~ /^Insecure dependency in chmod while running with -T switch/ ? "tainted\n" : "not tainted: $@\n";
