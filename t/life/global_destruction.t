# Objects die when their last reference goes: a scoped one at once, the
# program's lexicals when the program ends, package variables' at global
# destruction (after END blocks, with output and warnings still working).
package K;
sub new { bless { n => $_[1] }, $_[0] }
sub DESTROY { print "destroy $_[0]{n}\n"; warn "warned in $_[0]{n}\n"; warn "bare" }
package main;
our $g = K->new("global");
my $l = K->new("lexical");
{ my $s = K->new("scoped"); }
my $kept = K->new("kept by END");
END { print "end sees $kept->{n}\n" }
print "main\n";
