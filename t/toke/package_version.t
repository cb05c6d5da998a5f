# A package version must be strict; it becomes the package's $VERSION.
package Alpha 1.23;
package Beta v1.2.3;
package Gamma
    # a comment between the name and the version
    0.5 ;
package main;
for my $p (qw(Alpha Beta Gamma)) {
    no strict 'refs';
    my $v = ${"${p}::VERSION"};
    print "$p: $v ", ref($v), " ", $p->VERSION, "\n";
}
{ package Delta 2.5 }
print "Delta: $Delta::VERSION\n";
package Epsilon;
print "Epsilon: ", (defined $Epsilon::VERSION ? "defined" : "undef"), "\n";
package main;

for my $v ('1.2_3', '1.', '01.2', 'v1.2', '.5', '1e3', 'v1.2.3_4') {
    my $r = eval "package Bad $v; 1";
    (my $e = $@) =~ s/ at \(eval \d+\).*//s;
    print "$v: ", (defined $r ? "accepted" : $e), "\n";
}
print "Zeta: ", eval("package Zeta 0.001; \$Zeta::VERSION"), "\n";
print Alpha->VERSION(1.2) ? "ok\n" : "not ok\n";
eval { Alpha->VERSION(2) };
print $@ =~ /^Alpha version 2 required--this is only version 1.23/ ? "ok\n" : "not ok: $@";
