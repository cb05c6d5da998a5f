# method calls: inheritance order, SUPER, AUTOLOAD, can, isa, DOES, VERSION
package A;  our $VERSION = '1.5'; sub new { bless {}, shift } sub hello { "A::hello" } sub who { "A" }
package B;  our @ISA = ('A'); sub who { "B>" . $_[0]->SUPER::who() }
package C;  our @ISA = ('A'); sub hello { "C::hello" }
package D;  our @ISA = ('B', 'C');
package Auto;
our $AUTOLOAD;
sub new { bless {}, shift }
sub AUTOLOAD { my $n = $AUTOLOAD; $n =~ s/.*:://; return if $n eq 'DESTROY'; "auto($n)" }
package main;
my $d = D->new;
print $d->hello, " ", $d->who, "\n";
print ref($d), " ", ($d->isa('A') ? 1 : 0), ($d->isa('C') ? 1 : 0), (D->isa('Nope') ? 1 : 0), "\n";
print UNIVERSAL::isa([], 'ARRAY') ? "array\n" : "not array\n";
print defined(UNIVERSAL::isa(undef, 'A')) ? "defined\n" : "undef\n";
my $m = D->can('hello');
print $m->($d), "\n";
print defined(D->can('nope')) ? "can nope\n" : "cannot nope\n";
print $d->DOES('B') ? "does B\n" : "not B\n";
print A->VERSION, "\n";
eval { A->VERSION(2) };
print $@ =~ /^A version 2 required--this is only version 1.5/ ? "version check\n" : $@;
my $name = "hello";
print $d->$name(), "\n";
my $class = "C";
print $class->new->hello, "\n";
print Auto->new->frobnicate, "\n";
eval { $d->missing };
print $@ =~ /^Can't locate object method "missing" via package "D"/ ? "missing\n" : $@;
@C::ISA = ();
print defined(D->can('new')) ? "still A through B\n" : "lost\n";
*A::late = sub { "late" };
print $d->late, "\n";
