# class-method calls, computed names, AUTOLOAD and the invocant errors
package Greeter;
sub hello { return "hello from " . $_[0] }
sub direct { return "direct" }
package Auto;
our $AUTOLOAD;
sub AUTOLOAD { return "auto $AUTOLOAD" }
package main;
print Greeter->direct, "\n";
my $name = "direct";
print Greeter->$name(), "\n";
print Auto->zap, "\n";
print Auto->zap2(1, 2), "\n";
eval { Greeter->nosuch };
print $@;
eval { Nowhere->new };
print $@;
eval { "3D"->speak };
print $@;
my $undef;
eval { $undef->speak };
print $@;
eval { ""->speak };
print $@;
