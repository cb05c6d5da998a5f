# Scripts that are empty, binary, huge or missing end cleanly: no crash.
my $f = "/tmp/zarn-life-bad-$$";
sub put { open my $h, '>', $f or die "$f: $!"; binmode $h; print $h $_[0]; close $h }
sub run { my $out = `$^X @_ $f 2>&1`; ($? & 127) ? "signal " . ($? & 127) : "status " . ($? >> 8) }
put('');
print "empty: ", run(), "\n";
put(join '', map { chr(($_ * 7919 + 13) % 256) } 1 .. 20000);
print "binary: ", run(), "\n";
put("print 1;\0 junk after a nul\n");
print "nul: ", run(), "\n";
put(join("", map { "\$x" . ($_ % 100) . " = $_;\n" } 1 .. 200000) . "print \"done\\n\";\n");
print "huge: ", `$^X $f`;
put("#!/bin/sh\necho not zarn\n");
print "no script for -x: ", run('-x'), "\n";
put("\x{ff}\x{fe}p\0r\0i\0n\0t\0");
print "utf-16 bytes: ", run(), "\n";
print "directory: ", `$^X /tmp 2>&1`, "status ", $? >> 8, "\n";
unlink $f;
my $m = `$^X $f 2>&1`; $m =~ s/\Q$f\E/FILE/;
print "missing: $m", "status ", $? >> 8, "\n";
