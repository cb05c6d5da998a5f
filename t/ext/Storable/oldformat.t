# Images of the older formats, built by hand: per-item tags and the
# i/I/v/V/k markers of major 0, the notes that bless (b, B, X), major 1
# without minor, and the oldest file magic.
use strict;
use warnings;
use Storable ();

sub be { pack "N", $_[0] }
sub show {
    my ($what, $r) = @_;
    my $s = _dump($r);
    print "$what: $s\n";
}
sub _dump {
    my $v = shift;
    return "undef" unless defined $v;
    my $cls = ref $v;
    return "'$v'" unless $cls;
    my $b = UNIVERSAL::isa($v, "ARRAY") ? "[" . join(",", map { _dump($_) } @$v) . "]"
          : UNIVERSAL::isa($v, "HASH") ? "{" . join(",", map { "$_=>" . _dump($v->{$_}) } sort keys %$v) . "}"
          : "\\" . _dump($$v);
    return $cls =~ /^(ARRAY|HASH|SCALAR|REF)$/ ? $b : "$cls$b";
}

# major 1, network order: the current records, notes after every item
my $m1 = "\x03" . "\x02" . be(3) . "\x08\x81X" . "\x0a\x02hiX" . "\x04\x0a\x01xb\x03OneXX" . "b\x03FooX";
show("major 1", Storable::mretrieve($m1));
show("major 1 long class", Storable::mretrieve("\x03\x05B" . be(4) . "LongX"));
show("major 1 two notes", Storable::mretrieve("\x03\x05b\x01Ab\x01BX"));

# major 0, network order: a 4-byte tag before each item
my $m0 = "\x01" . "TAG1\x02" . be(4)
       . "iTAG2\x08\x81X"          # 1
       . "I"                        # absent
       . "iTAG2\x00"                # the same scalar again
       . "iTAG3\x04TAG5\x03" . be(3)
         . "vTAG4\x0a\x01aX" . "k" . be(1) . "x"
         . "V" . "k" . be(1) . "y"
         . "V" . "k" . be(1) . "z"
         . "X" . "X"
       . "X";
my $r = Storable::mretrieve($m0);
show("major 0", $r);
print "major 0 sharing: ", \$r->[0] == \$r->[2] ? "same scalar" : "copies", ", ",
      \$r->[3]{y} == \$r->[3]{z} ? "one undef" : "two undefs", ", exists ", exists $r->[1] ? 1 : 0, "\n";
show("major 0 blessed root ref", Storable::mretrieve("\x01TAG1\x04TAG2\x02" . be(0) . "b\x03ObjXX"));

# native order: the header has no double size before minor 2
show("major 0 native", Storable::mretrieve("\x00\x041234\x04\x04\x04TAG1\x06" . pack("l", -5) . "X"));
show("major 2.1 native", Storable::mretrieve("\x04\x01\x041234\x04\x04\x04\x06" . pack("l", 77)));

# corrupt markers and notes
for my $bad (["major 0 bad element marker", "\x01TAG1\x02" . be(1) . "zX"],
             ["major 0 bad value marker", "\x01TAG1\x03" . be(1) . "z"],
             ["major 0 missing key marker", "\x01TAG1\x03" . be(1) . "Vq"],
             ["major 0 unmapped tag", "\x01TAG1\x02" . be(1) . "iTAG9\x00X"],
             ["major 0 code 14", "\x01TAG1\x0e"],
             ["major 1 bad note", "\x03\x05Q"],
             ["major 1 notes cut", "\x03\x05b\x03Fo"],
             ["major 1 no end", "\x03\x05"]) {
    my $res = eval { Storable::mretrieve($bad->[1]) };
    print "$bad->[0]: ", $@ ? "error: $@" : defined $res ? "defined\n" : "undef\n";
}

# files with the old magic
my $dir = "/tmp/zarn_storable_old.$$";
mkdir $dir or die;
for my $f (["old magic, major 0", "zarn-store\x01TAG1\x0a\x03oldX"],
           ["oldest format", "zarn-store\x041234\x04\x04\x04TAG1\x06" . pack("l", 1234) . "X"],
           ["oldest, wrong order", "zarn-store\x044321\x04\x04\x04TAG1\x06" . pack("l", 1) . "X"]) {
    open my $fh, ">", "$dir/f" or die;
    binmode $fh;
    print $fh $f->[1];
    close $fh;
    my $res = eval { Storable::retrieve("$dir/f") };
    (my $e = $@) =~ s/ at .*//s;
    print "$f->[0]: ", $e ne "" ? "error: $e" : _dump($res), "\n";
    my $i = Storable::file_magic("$dir/f");
    print "  file_magic: version=$i->{version} netorder=$i->{netorder} hdrsize=$i->{hdrsize}\n";
}
unlink "$dir/f";
rmdir $dir;
