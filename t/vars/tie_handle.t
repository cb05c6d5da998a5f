# Tied handles: the I/O ops call the class's methods.
package FH;
sub TIEHANDLE { my $c = shift; print STDOUT "TIEHANDLE @_\n"; bless { lines => ["l1\n", "l2\n", "l3\n"], out => "" }, $c }
sub PRINT { my $s = shift; $s->{out} .= join(defined $, ? $, : "", @_) . (defined $\ ? $\ : ""); 1 }
sub PRINTF { my $s = shift; my $f = shift; $s->{out} .= sprintf($f, @_); 1 }
sub WRITE { my ($s, $buf, $len, $off) = @_; $off ||= 0; $s->{out} .= "[W:" . substr($buf, $off, $len) . "]"; $len }
sub READLINE { my $s = shift; wantarray ? splice(@{$s->{lines}}) : shift @{$s->{lines}} }
sub GETC { "g" }
sub READ { my $s = shift; my $len = $_[1]; $_[0] = "r" x $len; $len }
sub EOF { my $s = shift; @{$s->{lines}} ? "" : 1 }
sub CLOSE { print STDOUT "CLOSE\n"; 1 }
sub BINMODE { print STDOUT "BINMODE @_[1..$#_]\n"; 1 }
sub FILENO { 42 }
sub OPEN { shift; print STDOUT "OPEN @_\n"; 1 }
sub SEEK { print STDOUT "SEEK $_[1] $_[2]\n"; 1 }
sub TELL { 7 }
sub UNTIE { print STDOUT "UNTIE\n" }
sub DESTROY { print STDOUT "DESTROY\n" }
package main;
my $obj = tie *T, 'FH', 'arg';
print T "a", "b";
{ local $, = "-"; local $\ = "\n"; print T "c", "d"; }
printf T "%03d", 5;
syswrite(T, "hello", 3, 1);
print "out: $obj->{out}\n";
my $line = <T>;
print "line: $line";
print "eof: ", (eof(T) ? 1 : 0), "\n";
my @rest = <T>;
print "rest: ", scalar(@rest), " eof: ", (eof(T) ? 1 : 0), "\n";
print "getc: ", getc(T), "\n";
my $buf;
print "read: ", read(T, $buf, 4), " $buf\n";
print "fileno: ", fileno(T), " tell: ", tell(T), "\n";
seek(T, 10, 0);
binmode(T, ':raw');
open(T, '<', '/dev/null');
close(T);
{ my $old = select(T); print "via select"; select($old); }
print "selected: $obj->{out}\n";
undef $obj;
untie *T;
