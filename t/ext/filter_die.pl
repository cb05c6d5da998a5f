# loaded by filter_obj.t: a filter that dies on its second refill
package DieF;
my $n = 0;
BEGIN {
    require Filter::Util::Call;
    Filter::Util::Call::filter_add(sub {
        die "filter broke\n" if ++$n > 1;
        Filter::Util::Call::filter_read();
    });
}
1;
