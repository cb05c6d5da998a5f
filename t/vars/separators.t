# Output and interpolation separators, with local restoring each.
my @a = (1, 2, 3);
{ local $, = "-"; local $\ = "!\n"; print "a", "b"; print @a; }
print "plain", "\n";
{ local $" = ":"; print "@a\n"; my @e = (); print "[@e]\n"; print "@a[0,1]\n"; }
print "@a\n";
{ local $" = undef; no warnings; print "@a\n"; }
# printf ignores $, and $\
{ local $\ = "<\n"; local $, = ","; printf("%s%s\n", "p", "q"); }
# $; joins multi-dimensional hash keys
my %h;
$h{1, 2} = "x";
{ local $; = "|"; $h{3, 4} = "y"; }
print join(" ", map { my $k = $_; $k =~ s/$;/;/g; $k =~ s/\|/bar/g; $k } sort keys %h), "\n";
print "subsep: ", (ord($;) == 28 ? "ok" : "not ok"), "\n";
# $| is per selected handle and reads back 0 or 1
print "autoflush: $|\n";
$| = 5; print "set 5: $|\n";
$| = 0; print "set 0: $|\n";
$| = "abc"; print "set str: $|\n";
my $old = select(STDERR); $| = 1; select($old);
print "stdout after stderr: $|\n";
select(STDERR); print STDOUT "stderr: $|\n"; select(STDOUT);
$| = 1;
print "flushed "; system("echo child");
