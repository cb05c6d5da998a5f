# Shared by the memory probes: the process size in pages, and whether the
# address sanitizer is loaded (freed memory stays in its quarantine, so the
# size says nothing there; its leak check at exit judges instead).
sub pages {
    open my $f, '<', '/proc/self/statm' or die "statm: $!";
    my @f = split ' ', scalar <$f>;
    close $f;
    return $f[1];
}

sub sanitized {
    open my $m, '<', '/proc/self/maps' or die "maps: $!";
    return scalar grep /libasan/, <$m>;
}

1;
