# after filter_del() the filter passes the source on unchanged
BEGIN {
    require Filter::Util::Call;
    Filter::Util::Call::filter_add(sub {
        my $status = Filter::Util::Call::filter_read();
        s/hello/HELLO/g;
        Filter::Util::Call::filter_del() if /STOP/;
        return $status;
    });
}
print "hello one\n";
# STOP here
print "hello two\n";
