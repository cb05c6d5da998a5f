package Obj;
sub new { my ($c, $n) = @_; return bless { name => $n }, $c }
sub DESTROY { my $s = shift; print "destroy $s->{name}\n" }
package Keep;
our @kept;
sub DESTROY { return if $main::twice++; push @kept, $_[0]; print "kept once\n" }
package Dies;
sub DESTROY { die "oops\n" }
package Rebless;
sub DESTROY { print "first\n"; bless $_[0], "Obj" }
package Empty;
sub DESTROY {}
package main;
{ my $o = Obj->new("a"); print "in scope\n"; }
print "after scope\n";
my $x = Obj->new("b");
undef $x;
print "undef done\n";
{ my $k = bless [], "Keep"; }
print "kept: ", scalar(@Keep::kept), "\n";
{ my $d = bless {}, "Dies"; }
print "after die: [$@]\n";
{ my $r = bless { name => "reblessed" }, "Rebless"; }
{ my $e = bless {}, "Empty"; }
my $g = Obj->new("global");
print "end of main\n";
