# tied handles serve read, sysread, syswrite, tell, seek, sysseek and eof
use strict;
use warnings;

package Tape;
sub TIEHANDLE { bless { data => "abcdef" }, $_[0] }
sub args { join ",", map { defined $_ ? $_ : "undef" } @_ }
sub READ {
    my ($self, undef, $len, $off) = @_;
    print "READ(", args(@_[2 .. $#_]), ")\n";
    $_[1] = "-" x ($off || 0) . substr($self->{data}, 0, $len);
    return $len;
}
sub WRITE { my $self = shift; print "WRITE(", args(@_), ")\n"; 42 }
sub TELL  { print "TELL\n"; 7 }
sub SEEK  { my $self = shift; print "SEEK(", args(@_), ")\n"; "sought" }
sub EOF   { my $self = shift; print "EOF(", args(@_), ")\n"; "at end" }

package main;
tie *FH, 'Tape';
my $b;
print "read: ", read(FH, $b, 3), " [$b]\n";
print "sysread: ", sysread(FH, $b, 2, 1), " [$b]\n";
print "syswrite: ", syswrite(FH, "hello"), "\n";
print "syswrite: ", syswrite(FH, "hello", 2, 1), "\n";
print "tell: ", tell(FH), "\n";
print "seek: ", seek(FH, 5, 0), "\n";
print "sysseek: ", sysseek(FH, 2**33, 1), "\n";
print "eof: ", eof(FH), "\n";
