package Foo;
print <Foo::DATA>;
__DATA__
foo data
