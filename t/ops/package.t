BEGIN { print "begin\n" }
package Foo;
BEGIN { print __PACKAGE__, "\n" }
package main 1.5;
print "$main::VERSION\n";
{
    package Inner;
    BEGIN { print __PACKAGE__, "\n" }
}
BEGIN { print __PACKAGE__, "\n" }
