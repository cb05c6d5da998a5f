# block mode: a filter reading filter_read(5) from another filter gets
# exactly five bytes at a time, the rest kept for the next read
my @sizes;
BEGIN {
    require Filter::Util::Call;
    # the older filter: whole lines from the file
    Filter::Util::Call::filter_add(sub { Filter::Util::Call::filter_read() });
}
BEGIN {
    require Filter::Util::Call;
    # the newer one: five bytes per call, recorded
    Filter::Util::Call::filter_add(sub {
        my $status = Filter::Util::Call::filter_read(5);
        push @sizes, length($_) if $status > 0;
        return $status;
    });
}
my $code = "a fairly long line of text";
print "sizes: ", join(",", @sizes[0 .. 5]), "\n";
print "$code\n";
BEGIN {
    require Filter::Util::Call;
    # filter_read_exact gathers 12 bytes over several reads
    my @got;
    Filter::Util::Call::filter_add(sub {
        my $status = Filter::Util::Call::filter_read_exact(12);
        push @got, length($_);
        $main::exact = \@got;
        return $status;
    });
}
print "exact: ", join(",", @{$main::exact}[0 .. 2]), "\n";
