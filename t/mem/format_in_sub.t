# A format declared in a sub is kept in the sub's pad and sees the sub's
# lexicals; the two must not keep each other alive, or every redefinition
# of the sub leaks both.
no warnings;

require "./growth.pl";
my $sanitized = sanitized();

my $code = "sub fs { my \$v = shift;\nformat FS =\n\@<<<< \@<<<<\n\$v, 'x'\n.\n\$~ = 'FS'; write; }\n1;\n";
eval $code or die $@ for 1 .. 300;
my $before = pages();
eval $code for 1 .. 10000;
my $grown = $sanitized ? 0 : pages() - $before;
print "redefining a sub with a format: ", ($grown < 16 ? "ok" : "grew by $grown pages"), "\n";

fs("one");
fs("two");
my $keep = \&fs;
undef &fs;
$~ = 'FS';
write;
print "format outlives its sub: ok\n";
