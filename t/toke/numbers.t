print 0x1f, " ", 1_000, " ", 1.5e3, " ", 017, " ", 0b101, " ", .5, " ", 1e-2, "\n";
print 12_34.5_6, " ", 0xffff_ffff, " ", 0x1_0000_0000, "\n";
print sprintf("%vd", v1.22.333), " ", sprintf("%vd", 1.2.3), " ", length(v65), "\n";
print 1__2, " ", 1_, "\n";
