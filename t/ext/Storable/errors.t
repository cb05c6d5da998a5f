# Refused values, malformed images and hostile counts: each gives its
# message or undef, never a crash or a huge allocation.
use strict;
use warnings;
use Storable ();

sub try {
    my ($what, $code) = @_;
    my $r = eval { $code->() };
    my $e = $@;
    $e =~ s/0x[0-9a-f]+/0xADDR/g;
    print "$what: ", ($e ne "" ? "error: $e" : defined $r ? "defined\n" : "undef\n");
}

# the writer
try("not a reference", sub { Storable::mstore(1) });
try("next store works", sub { Storable::mstore(\1) });
try("glob", sub { Storable::net_mstore(\*STDOUT) });
try("code", sub { Storable::net_mstore(sub {}) });
try("code in a structure", sub { Storable::mstore([1, { c => sub {} }]) });
try("usage", sub { &Storable::mstore(1, 2) });
{
    my @w;
    local $SIG{__WARN__} = sub { push @w, @_ };
    local $Storable::forgive_me = 1;
    my $r = Storable::mretrieve(Storable::net_mstore([\*STDOUT, \*STDERR]));
    (my $got = "$$r[0] | $$r[1]") =~ s/0x[0-9a-f]+/0xADDR/g;
    s/0x[0-9a-f]+/0xADDR/g for @w;
    print "forgiven: $got; ", scalar(@w), " warnings: @w";
}
{
    my $deep = [];
    my $p = $deep;
    $p = $p->[0] = [] for 1 .. 20000;
    try("too deep to store", sub { Storable::mstore($deep) });
    try("next store works", sub { Storable::mstore([1]) });
}

# headers
my @images = (
    ["empty", ""],
    ["future major", "\x07\x01"],
    ["future minor", "\x05\x09"],
    ["truncated header", "\x04\x07\x04\x31\x32"],
    ["foreign byte order", "\x04\x07\x044321\x04\x04\x04\x08\x08\x81"],
    ["int size", "\x04\x07\x041234\x08\x04\x04\x08\x08\x81"],
    ["long size", "\x04\x07\x041234\x04\x08\x04\x08\x08\x81"],
    ["pointer size", "\x04\x07\x041234\x04\x04\x08\x08\x08\x81"],
    ["double size", "\x04\x07\x041234\x04\x04\x04\x04\x08\x81"],
    ["unknown code", "\x05\x07\x1d"],
    ["unknown code, old minor", "\x05\x02\x1e"],
    ["unknown code, old major", "\x03\x1e"],
    ["characters above 255", "\x{100}\x07"],
    ["no string", undef],
);
try($_->[0], sub { Storable::mretrieve($_->[1]) }) for @images;
try("upgraded image", sub { my $i = Storable::net_mstore([1]); utf8::upgrade($i); ${Storable::mretrieve($i)}[0] });
{
    local $Storable::accept_future_minor = 1;
    try("future minor accepted", sub { Storable::mretrieve("\x05\x09\x08\x81") });
    try("future code", sub { Storable::mretrieve("\x05\x09\x1f") });
}

# the body
my @bodies = (
    ["back-reference ahead", "\x05\x07\x02\x00\x00\x00\x01\x00\x00\x00\x00\x05"],
    ["negative back-reference", "\x05\x07\x00\xff\xff\xff\xff"],
    ["class number unseen", "\x05\x07\x12\x03\x02\x00\x00\x00\x00"],
    ["hook class unseen", "\x05\x07\x13\x20\x05\x00"],
    ["hook list tag unseen", "\x05\x07\x13\x80\x01P\x00\x01\x00\x00\x00\x09"],
    ["hook bad tied kind", "\x05\x07\x13\x03\x09"],
    ["no thaw hook, bad name", "\x05\x07\x13\x02\x03a/b\x01x"],
    ["no thaw hook, path", "\x05\x07\x13\x02\x06..::/x\x01x"],
    ["overloading unknown", "\x05\x07\x14\x05"],
    ["overloading bad name", "\x05\x07\x14\x11\x03a.b\x02\x00\x00\x00\x00"],
    ["code", "\x05\x07\x1a\x0a\x06{ 42 }"],
    ["code, bad text record", "\x05\x07\x1a\x08\x81"],
    ["string count too large", "\x05\x07\x01\x7f\xff\xff\xff"],
    ["array count too large", "\x05\x07\x02\x7f\xff\xff\xff"],
    ["hash count too large", "\x05\x07\x03\x7f\xff\xff\xff"],
    ["flagged hash count too large", "\x05\x07\x19\x00\x7f\xff\xff\xff"],
    ["key length too large", "\x05\x07\x03\x00\x00\x00\x01\x05\x7f\xff\xff\xff"],
    ["negative string length", "\x05\x07\x01\xff\xff\xff\xf0"],
    ["negative key length", "\x05\x07\x03\x00\x00\x00\x01\x05\xff\xff\xff\xff"],
    ["class length too large", "\x05\x07\x11\x80\x7f\xff\xff\xff"],
    ["negative class length", "\x05\x07\x11\x80\xff\xff\xff\xff"],
    ["frozen length too large", "\x05\x07\x13\x0a\x01P\x7f\xff\xff\xff"],
    ["hook count too large", "\x05\x07\x13\x92\x01P\x00\x7f\xff\xff\xff"],
    ["deep nesting", "\x05\x07" . ("\x04" x 1000000) . "\x05"],
    ["deep class prefixes", "\x05\x07\x11\x01A" . ("\x12\x00" x 6000) . "\x05"],
    ["array as an element", "\x05\x07\x02\x00\x00\x00\x01\x02\x00\x00\x00\x00"],
    ["array itself as its element", "\x05\x07\x02\x00\x00\x00\x01\x00\x00\x00\x00\x00"],
    ["hash as a hash value", "\x05\x07\x03\x00\x00\x00\x01\x03\x00\x00\x00\x00\x00\x00\x00\x01k"],
    ["array as a tie object", "\x05\x07\x0c\x02\x00\x00\x00\x00"],
);
try($_->[0], sub { Storable::mretrieve($_->[1]) }) for @bodies;
try("negative array count", sub { scalar @{ Storable::mretrieve("\x05\x07\x02\xff\xff\xff\xff") } });
try("negative hash count", sub { scalar keys %{ Storable::mretrieve("\x05\x07\x03\x80\x00\x00\x00") } });
{
    local $Storable::forgive_me = 1;
    my $r = Storable::mretrieve("\x05\x07\x1a\x0a\x06{ 42 }");
    print "code forgiven: $$r\n";
}

# every truncation of real images fails quietly
package Tr;
sub STORABLE_freeze { ("frozen", $_[0]{kid}) }
sub STORABLE_thaw { $_[0]{kid} = $_[3] }
package main;
my $shared = [1, 2];
my $data = [$shared, $shared, { a => "x" x 300, "\x{263a}" => -5, n => 2 ** 40 },
            bless({ kid => $shared }, "Tr"), bless([], "Other"), \"str", undef, 1.5];
for my $img (Storable::net_mstore($data), Storable::mstore($data)) {
    my ($undef, $err) = (0, 0);
    for my $n (0 .. length($img) - 1) {
        my $r = eval { Storable::mretrieve(substr($img, 0, $n)) };
        if ($@) { $err++ } elsif (!defined $r) { $undef++ }
    }
    print "truncations of ", length($img), " bytes: $undef undef, $err errors\n";
}
print "still works: ", Storable::mretrieve(Storable::net_mstore($data))->[2]{n}, "\n";

# the context class only frees what the module made
{
    my $fake = bless \(my $s = "\0" x 256), "Storable::Cxt";
    undef $fake;
    try("context destructor without a reference", sub { Storable::Cxt::DESTROY(1) });
    Storable::init_perinterp();
    try("fresh root context", sub { ${ Storable::mretrieve(Storable::mstore(\"ok")) } });
}
