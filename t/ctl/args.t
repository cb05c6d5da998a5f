# @_ of a call: aliases, replacement, hand-over by goto, what the debugger sees
sub replace { @_ = ("x", "y", "z"); scalar(@_) }
my $kept = "keep";
print replace($kept), " $kept\n";
sub count { scalar(@_) }
print count(1), count(), "\n";
sub real { @_ = (7, 8); goto &show }
sub show { "@_" }
print real(1), "\n";
sub dies { @_ = (1, 2); die "x\n" }
for (1 .. 2) { eval { dies(5) } }
print count(5), "\n";
sub outer { inner(@_) }
sub inner { $_[0] = "mod" }
my $v = "v";
outer($v);
print "$v\n";
package DB;
sub peek { my @c = caller(1); "@DB::args" }
package main;
sub shifted { shift; DB::peek() }
print shifted(1, 2, 3), "\n";
sub ctx { wantarray ? "list" : "scalar" }
sub tail { goto &ctx }
my @l = tail();
my $s = tail();
print "$l[0] $s\n";
