# Error recovery throws away the token of a quote construct whose text is
# not lexed yet: the text is lexed on without the construct's op.
$SIG{__WARN__} = sub {};
for my $src ('))tr/a-z/b/;', ')) y/a/b/r;', '1 1 s/x$a/y/e;', ') ) m/x@a/;', ') ) qr/(?{ 1 })/;',
             '1 1 s/(?#c)/x/;', ') ) tr/a-c-e/x/;') {
    eval $src;
    my $e = $@; $e =~ s/\n(?!\z)/ | /g;
    print "$src => $e";
}
print "done\n";
