# under taint checks, code in a pattern built from tainted data is
# refused even where run-time code is allowed
BEGIN { $^H |= 0x00200000 }   # what use re 'eval' sets
my $tainted = substr($ENV{PATH}, 0, 0);
my $code = "(?{ 1 })";
eval { "a" =~ /a$tainted$code/ };
print "tainted: $@";
print "clean: ", ("a" =~ /a$code/ ? "match $^R" : "no"), "\n";
my $plain = "a+";
print "tainted without code: ", ("aa" =~ /^$tainted$plain$/ ? "match" : "no"), "\n";
