# use Module VERSION with a v-string or a number checks the module's version
use strict v1.2.3;
use Carp v1.0.0;
use Carp 1.01 qw(croak);
print "loaded\n";
for my $req ('v99.0.0', '99') {
    eval "use Carp $req; 1" or print $@ =~ /^(Carp version \S+ required--this is only version \S+)/ ? "$1\n" : $@;
}
