# caller in scalar context names the calling package, or is undef at the top
sub h { return scalar(caller) }
print h(), "\n";
package Foo;
sub g { return scalar(caller) }
sub from_foo { return main::h() }
package main;
print Foo::g(), " ", Foo::from_foo(), "\n";
print defined(scalar(caller)) ? "defined" : "undef", "\n";
sub in_eval { return eval { scalar(caller) } }
print in_eval(), "\n";
