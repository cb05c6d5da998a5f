# constant overloading: numbers of each kind and single-quoted strings
# reach their handlers with the text as written
use overload;
BEGIN {
    overload::constant(integer => sub { "int($_[0])" }, float => sub { "flt($_[0])" },
                       binary => sub { "bin($_[0])" });
}
print 42, " ", 1_000, " ", 1.5, " ", 2e3, " ", 0x1f, " ", 017, " ", 0, "\n";
BEGIN { overload::remove_constant(integer => 0, float => 0, binary => 0) }
print 42 + 1, "\n";
BEGIN { overload::constant(q => sub { my ($text, $value, $type) = @_; "[$type:$text]" }) }
print 'a\\b';
print "\n";
