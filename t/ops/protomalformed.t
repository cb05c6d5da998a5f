for my $code ('sub h1(_$) { 1 } h1(1);', 'sub h2(\[$@) { 1 } h2(1);', 'sub h3(\x) { 1 } h3(1);',
              'sub h4([$]) { 1 } h4(1);', 'sub h5(\[]) { 1 } h5(1);', 'sub h6(\[$\[@]]) { 1 } h6(1);') {
    eval $code;
    print $@;
}
