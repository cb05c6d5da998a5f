# goto &sub replaces the running sub, keeping its caller and context
sub target { return join(",", @_) . " " . (wantarray ? "list" : "scalar") }
sub jumper { shift; goto &target }
my @r = jumper(1, 2, 3);
print "$r[0]\n";
my $s = jumper(1, 2);
print "$s\n";
sub t2 { return (caller(0))[3] . " called from " . (caller(1))[3] }
sub j2 { goto &t2 }
sub outer2 { return j2() }
print outer2(), "\n";
sub ev { eval { goto &target }; return $@ }
print ev();
eval { goto &target };
print $@;
sub undef_target { goto &nosuch }
eval { undef_target() };
print $@;
