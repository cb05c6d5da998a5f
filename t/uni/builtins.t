# The built-in utf8::, Internals:: and layer-query functions.
sub try { my $r = eval { $_[0]->() }; $@ =~ s/ at \S+ line \d+\.$//; $@ ? "died: $@" : $r }
sub show { defined $_[0] ? $_[0] : 'undef' }

my $s = "ab\xe9";
print "is_utf8 before: ", (utf8::is_utf8($s) ? 1 : 0), "\n";
print "upgrade: ", utf8::upgrade($s), " is_utf8: ", (utf8::is_utf8($s) ? 1 : 0), " length: ", length $s, "\n";
my $e = "";
print "upgrade empty: ", utf8::upgrade($e), "\n";
print "downgrade: ", (utf8::downgrade($s) ? 1 : 0), " is_utf8: ", (utf8::is_utf8($s) ? 1 : 0), "\n";

my $w = "x\x{263A}";
print "downgrade failok: ", (utf8::downgrade($w, 1) ? 1 : 0), " length kept: ", length $w, "\n";
print "failok 256: ", (utf8::downgrade($w, 256) ? 1 : 0), "\n";
print "failok 0: ", try(sub { utf8::downgrade($w, 0) }), "\n";

utf8::encode($w);
print "encode: ", length $w, " is_utf8: ", (utf8::is_utf8($w) ? 1 : 0), "\n";
print "decode: ", (utf8::decode($w) ? 1 : 0), " ", length $w, sprintf(" %vx", $w), "\n";
my $bad = "\xff\xfe";
print "decode bad: ", (utf8::decode($bad) ? 1 : 0), " is_utf8: ", (utf8::is_utf8($bad) ? 1 : 0), "\n";

print "valid bytes: ", (utf8::valid("\xff") ? 1 : 0), " valid utf8: ", (utf8::valid($w) ? 1 : 0), "\n";
print "native_to_unicode: ", utf8::native_to_unicode(65), " ", utf8::unicode_to_native(0x263A), "\n";

print "usage: ", try(sub { utf8::is_utf8() }), "";
print "usage: ", try(sub { utf8::native_to_unicode(1, 2) }), "";
print "usage: ", try(sub { utf8::downgrade() }), "";
print "usage: ", try(sub { utf8::upgrade($s, 1) }), "";

my $plain = 1;
print "SvREFCNT: ", Internals::SvREFCNT($plain), "\n";
print "SvREFCNT set: ", Internals::SvREFCNT($plain, 5), " now ", Internals::SvREFCNT($plain), "\n";
Internals::SvREFCNT($plain, 1);
my $ro = 3;
print "SvREADONLY: ", (Internals::SvREADONLY($ro) ? 1 : 0);
print " on: ", (Internals::SvREADONLY($ro, 1) ? 1 : 0);
print " write: ", try(sub { $ro = 4; 1 });
print "off: ", (Internals::SvREADONLY($ro, 0) ? 1 : 0), " write: ", try(sub { $ro = 4; 1 }), " $ro\n";
print "undef stays read-only: ", (Internals::SvREADONLY(${\undef}, 0) ? 1 : 0),
    (Internals::SvREADONLY(${\undef}) ? 1 : 0), "\n";
print "SvREADONLY other count: ", show(&Internals::SvREADONLY(\$ro, 1, 2)), "\n";

my %h = (a => 1);
print "HvREHASH: ", (Internals::HvREHASH(%h) ? 1 : 0), "\n";
print "HvREHASH: ", try(sub { &Internals::HvREHASH(1) }), "";
print "HvREHASH: ", try(sub { &Internals::HvREHASH([]) }), "";
Internals::hv_clear_placeholders(%h);
print "usage: ", try(sub { &Internals::hv_clear_placeholders() }), "";
print "hash_seed: ", (Internals::hash_seed() =~ /^\d+$/ ? "number" : "other"), "\n";
print "rehash_seed: ", (Internals::rehash_seed() =~ /^\d+$/ ? "number" : "other"), "\n";

print "layers: @{[ZarnIO::get_layers(STDOUT, output => 1)]}\n";
binmode STDOUT, ':utf8';
print "layers utf8: @{[ZarnIO::get_layers(*STDOUT, output => 1)]}\n";
my @d = ZarnIO::get_layers(\*STDOUT, output => 1, details => 1);
print "details: ", scalar(@d), " ", join(",", map { show($_) } @d[0, 1]), " ", ($d[-1] & 0x8000 ? "utf8" : "bytes"), "\n";
binmode STDOUT;
print "no such glob: ", scalar(() = ZarnIO::get_layers("NoSuchHandle")), "\n";
print "get_layers: ", try(sub { ZarnIO::get_layers(STDOUT, 'output') }), "";
print "get_layers: ", try(sub { ZarnIO::get_layers(STDOUT, colour => 1) }), "";
