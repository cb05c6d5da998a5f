package Rec;
sub TIEHANDLE { my ($c, @a) = @_; print "TIEHANDLE @a\n"; bless { lines => ["r1\n", "r2\n"], out => "" }, $c }
sub PRINT { my $s = shift; $s->{out} .= join("", map { defined $_ ? $_ : "u" } @_) . (defined $\ ? $\ : ""); scalar @_ }
sub PRINTF { my $s = shift; my $fmt = shift; $s->{out} .= sprintf($fmt, @_); 1 }
sub READLINE { my $s = shift; wantarray ? splice(@{$s->{lines}}) : shift @{$s->{lines}} }
sub GETC { "g" }
sub EOF { my $s = shift; print "EOF(", (defined $_[0] ? $_[0] : "undef"), ")\n"; !@{$s->{lines}} }
sub CLOSE { print "CLOSE\n"; "closed" }
sub WRITE { my ($s, $buf, $len, $off) = @_; $s->{out} .= "W[" . substr($buf, $off || 0, $len) . "]"; $len }
sub DESTROY { }
package main;
my $obj = tie *FH, "Rec", 1, 2;
print "tied: ", ref(tied *FH), "\n";
my $n = print FH "a", "b";
print "print returned $n\n";
{ local $, = "-"; local $\ = "\n"; print FH "x", "y"; }
printf FH "<%03d>", 5;
use feature "say"; say FH "s";
print "out=[$obj->{out}]\n";
my $l = <FH>; print "line=$l";
print "eof=", (eof(FH) ? 1 : 0), "\n";
my @rest = <FH>; print "rest=@rest";
print "eof=", (eof(FH) ? 1 : 0), "\n";
print "getc=", getc(FH), "\n";
print "close=", close(FH), "\n";
my $old = select(FH); print "via select"; select($old);
print "out=[$obj->{out}]\n";
undef $obj; untie *FH;
print "untied: ", (tied *FH ? "still" : "no"), "\n";
# say localizes $\ only for the call
package T; sub TIEHANDLE { bless [], shift } sub PRINT { shift; print STDOUT "P(", join(",", @_), ")[", (defined $\ ? "ors" : "none"), "]"; 1 }
package main; tie *TH, "T";
print TH "a"; say TH "s"; print STDOUT "\n";
print "after say: ", (defined $\ ? "def" : "undef"), "\n";
{ local $\ = "X"; say TH "s"; } print STDOUT "\n";
