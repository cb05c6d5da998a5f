my $f = "/tmp/zarn-io-h-$$";
open(O, "> $f ") or die "sp: $!"; print O "q\n"; close O; print "trimmed: ", -e $f ? 1 : 0, "\n";
open(I, " < $f") or die; print "read: ", scalar <I>; close I;
{ local $\ = "!"; printf "%s\n", "printf ignores ors"; }
$_ = "dollar underscore\n"; print;
my $r = print { *STDOUT } "block handle\n"; print "ret=$r\n";
open(my $t, "+>", undef) or die "anon: $!"; print $t "anon\n"; seek($t, 0, 0); print "anon: ", <$t>;
close I; my @x = <I>; print "closed list: ", scalar(@x), "\n";
print "print closed ret: [", (print I "x") ? 1 : 0, "]\n";
my $sel = select; print "default: $sel\n";
open(my $lex, "<", $f); my $name = select($lex); my $s2 = select($name); print "lexical sel: ", ($s2 =~ /^\*main::\$lex$|GLOB/ ? "glob" : $s2), "\n";
unlink $f;
select($lex); my $prev = select(STDOUT); print "lexical select gives a ref: ", ref($prev), "\n";
select(STDERR); $| = 1; print STDOUT "stderr autoflush: $|\n"; select(STDOUT); print "stdout autoflush: $|\n";
$| = 5; print "set to 5 reads: $|\n"; $| = 0;
