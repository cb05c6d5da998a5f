# the context a sub was called in
sub ctx { wantarray ? "list" : defined(wantarray) ? "scalar" : "void" }
sub show { print ctx2(), "\n" }
sub ctx2 { wantarray ? "list" : "not list" }
print ctx(), "\n";
print scalar(ctx()), "\n";
my $s = ctx();
print "$s\n";
sub void_probe { print defined(wantarray) ? "defined\n" : "void\n" }
void_probe();
print defined(wantarray) ? "file level defined\n" : "file level undef\n";
sub outer { return inner() }
sub inner { wantarray ? "list" : "scalar" }
my $t = outer();
print "return passes context: $t ", outer(), "\n";
sub last_value { 1; 2; 3 }
print "last statement: ", scalar(last_value()), "\n";
