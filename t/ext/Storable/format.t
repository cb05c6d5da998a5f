# Exact bytes of images: record choice, tags, class numbering, hook
# records and both byte orders.
use strict;
use warnings;
use Storable qw(nfreeze freeze);

sub hex_of { unpack "H*", $_[0] }
sub show { my ($what, $img) = @_; print "$what: ", hex_of($img), "\n" }

# scalars in network order, as the reference behind \ ...
my $x255 = "a" x 255;
my $x256 = "a" x 256;
my $three = 3.0;
my $big = 4294967295;
my $neg = -129;
my @cases = (
    ['127', \127], ['-128', \-128], ['128', \128], ['-129', \$neg],
    ['empty string', \""], ['undef', \undef], ['new undef', \my $u],
    ['yes', \!!1], ['no', \!!0], ['0.5', \0.5], ['3.0 as a number', \$three],
    ['unsigned max', \$big], ['utf8', \"\x{263a}"],
    ['255 bytes (head)', \$x255], ['256 bytes (head)', \$x256],
);
for my $c (@cases) {
    my $h = hex_of(nfreeze($c->[1]));
    $h = substr($h, 0, 16) if $c->[0] =~ /head/;
    print "$c->[0]: $h\n";
}

# native order: header, integers and doubles in the host's byte order
show("native 1000", freeze(\1000));
my $neg2 = -129;
show("native -129", freeze(\$neg2));
show("native 0.5", freeze(\0.5));
show("native array", freeze([1, "ab"]));

# containers, shared values, cycles and absent elements
my $one = 1;
show("shared scalar", nfreeze(sub { \@_ }->($one, $one)));
my $cyc = [];
push @$cyc, $cyc;
show("cycle", nfreeze($cyc));
my @holes;
$#holes = 1;
show("absent elements", nfreeze(\@holes));
show("shared undef twice", nfreeze(sub { \@_ }->(undef, undef)));
show("ref to ref", nfreeze(\\"x"));
show("hash", nfreeze({ a => 1 }));
{
    local $Storable::canonical = 1;
    show("canonical", nfreeze({ b => 1, B => 2, a => 3 }));
}

# class names: numbered after the first, one mark up to 127 bytes
show("classes", nfreeze([bless({}, "Foo"), bless([], "Bar"), bless(\my $s, "Foo")]));
my $c127 = "C" x 127;
my $c128 = "C" x 128;
print "class 127: ", substr(hex_of(nfreeze(bless [], $c127)), 0, 8), "\n";
print "class 128: ", substr(hex_of(nfreeze(bless [], $c128)), 0, 16), "\n";

# hook records
package Hk;
sub STORABLE_freeze { my $self = shift; return ("s", UNIVERSAL::isa($self, 'HASH') ? @{ $self->{refs} || [] } : ()) }
sub STORABLE_thaw { }
package main;
my $shared = [7];
show("hook scalar", nfreeze(bless \my $hs, "Hk"));
show("hook hash", nfreeze(bless {}, "Hk"));
show("hook array twice", nfreeze([bless([], "Hk"), bless([], "Hk")]));
show("hook with refs", nfreeze([$shared, bless({ refs => [$shared, [8]] }, "Hk")]));
my $long = bless { refs => [] }, "Hk";
{
    no warnings 'redefine';
    local *Hk::STORABLE_freeze = sub { ("z" x 300) };
    print "hook wide frozen: ", substr(hex_of(nfreeze($long)), 0, 22), "\n";
}

# the writer never emits a back-reference to the shared undefined value
# nor a tag for the reference it was given
show("undef elements", nfreeze([undef, \undef]));
