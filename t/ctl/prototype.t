# prototypes of built-in functions and of subs
print prototype("CORE::push"), "\n";
print prototype("CORE::lc"), "\n";
print prototype("CORE::splice"), "\n";
print prototype("CORE::mkdir"), "\n";
print prototype("CORE::keys"), "\n";
print prototype("CORE::length"), "\n";
print prototype("CORE::open"), "\n";
print defined(prototype("CORE::if")) ? "def" : "undef", "\n";
print defined(prototype("CORE::system")) ? "def" : "undef", "\n";
sub withproto ($$) { 1 }
print prototype("withproto"), "\n";
print defined(prototype("CORE::print")) ? "def" : "undef", "\n";
eval { prototype("CORE::nosuchword") };
print $@;
