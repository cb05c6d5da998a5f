# method calls on classes and objects, inheritance, SUPER, AUTOLOAD, errors
package Animal;
sub new { my ($class, %args) = @_; return bless {%args}, $class }
sub speak { my $self = shift; return ref($self) . " says " . $self->sound }
sub sound { "..." }
package Dog;
our @ISA = ("Animal");
sub sound { "woof" }
sub speak { my $self = shift; return "Dog: " . $self->SUPER::speak() }
package Auto;
our $AUTOLOAD;
sub AUTOLOAD { return "auto($AUTOLOAD)" }
package main;
my $d = Dog->new(name => "rex");
print $d->speak, "\n";
print $d->{name}, "\n";
my $m = "sound";
print $d->$m(), "\n";
my $cr = sub { "code " . ref($_[0]) };
print $d->$cr(), "\n";
print Animal->sound, "\n";
print Auto->anything, "\n";
eval { Dog->fly };
print $@;
eval { my $x; $x->speak };
print $@;
eval { "3D"->speak };
print $@;
eval { my $r = [1]; $r->speak };
print $@;
eval { NoSuchClass->new };
print $@;
