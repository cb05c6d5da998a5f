package Foo 1.5;
package main;
sub f ($$;@) { 1 }
sub g;
our $x = 1;
my @y = (1);
my $anon = sub ($) { 2 };
BEGIN { }
END { }
our sub k { }
print "$Foo::VERSION ", prototype("f"), "\n";
