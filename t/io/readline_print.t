use warnings;
my $f = "/tmp/zarn-io-rec-$$";
open(my $o, ">", $f) or die; print $o "a1\na2\n\n\n\nb1\nb2\n\nc1"; close $o;
sub show { my @r = @_; print join("|", map { my $x = $_; $x =~ s/\n/\\n/g; "[$x]" } @r), "\n" }
for my $rs (undef, "", "\n", "2\n", \3, "b") {
  local $/ = $rs;
  open(my $i, "<", $f) or die;
  my @s; while (defined(my $l = <$i>)) { push @s, $l } 
  show(@s); close $i;
  open($i, "<", $f) or die; my @l = <$i>; print scalar(@l), " $.\n"; close $i;
}
{ local ($, , $\) = ("-", "!\n"); print "a", "b", "c"; print STDOUT 1, 2; }
use feature 'say';
say "said"; { local $\ = "X"; say "with ors"; } print "\n";
{ local $, = ","; say 1, 2, 3; }
printf "%s-%03d-%.2f\n", "p", 7, 3.14159;
printf STDOUT "%x\n", 255;
my @a = ("%s+%s\n", 1, 2); printf @a;
my $old = select(STDERR); print STDOUT "sel=$old\n"; my $back = select($old); print "back=$back\n";
open($o, ">", $f) or die; my $prev = select($o); $| = 1; print "into file\n"; select($prev);
print "size=", -s $f, "\n"; close $o;
print "pipe|: ", $|, "\n";
open(my $i, "<", $f) or die; my @c; while (defined(my $c = getc($i))) { push @c, $c } print scalar(@c), " chars first=$c[0]\n";
print "getc eof: ", (defined getc($i) ? "def" : "undef"), " eof=", eof($i) ? 1 : 0, "\n"; close $i;
unlink $f;
