# line mode: a filter's text reaches the lexer one line per call, a
# partial line waits for the next refill, and a filter that gives two
# lines at once is not called again until both are used
my @log;
BEGIN {
    require Filter::Util::Call;
    my @pieces;
    Filter::Util::Call::filter_add(sub {
        push @log, "call";
        if (!@pieces) {
            my $status = Filter::Util::Call::filter_read();
            return $status if $status <= 0;
            # each source line in two halves, the first without its newline
            my $half = int(length($_) / 2);
            @pieces = (substr($_, 0, $half), substr($_, $half));
        }
        $_ = shift @pieces;
        return 1;
    });
}
print "halves join again\n";
print "calls so far: ", scalar(@log), "\n";
BEGIN {
    require Filter::Util::Call;
    my $first = 1;
    Filter::Util::Call::filter_add(sub {
        push @log, "two";
        my $status = Filter::Util::Call::filter_read();
        if ($first && $status > 0) {
            $first = 0;
            $_ = "print qq{one\\n};\nprint qq{two\\n};\n" . $_;
        }
        return $status;
    });
}
print "after: ", scalar(grep { $_ eq "two" } @log), " calls of the second filter\n";
# the last line has no newline: it still arrives, completed at the end
print "last line\n"