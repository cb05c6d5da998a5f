# Files and handles: store, nstore, retrieve, the locking and descriptor
# forms, the file header readers, and images read through handles.
use strict;
use warnings;
use Storable qw(store nstore retrieve lock_store lock_nstore lock_retrieve
                store_fd nstore_fd fd_retrieve freeze nfreeze file_magic read_magic);

my $dir = "/tmp/zarn_storable_files.$$";
mkdir $dir or die "$dir: $!";
sub head_hex { open my $fh, "<", $_[0] or die; binmode $fh; read($fh, my $b, $_[1]); unpack "H*", $b }

my $data = { list => [1, 2, "three"], obj => bless({ v => 1.5 }, "Thing"), big => "x" x 70000 };
for my $s (["store", \&store], ["nstore", \&nstore], ["lock_store", \&lock_store], ["lock_nstore", \&lock_nstore]) {
    my $f = "$dir/$s->[0].bin";
    my $ok = $s->[1]->($data, $f);
    my $back = $s->[0] =~ /lock/ ? lock_retrieve($f) : retrieve($f);
    print "$s->[0]: $ok ", head_hex($f, $s->[0] =~ /nstore/ ? 6 : 15), " ", ref $back->{obj},
          " $back->{list}[2] $back->{obj}{v} ", length $back->{big}, " net=", Storable::last_op_in_netorder(), "\n";
}

# descriptors: several images one after another in one file
{
    open my $out, ">", "$dir/fd.bin" or die;
    binmode $out;
    store_fd([1], $out) or die;
    nstore_fd({ two => 2 }, $out) or die;
    store_fd(\"three", $out) or die;
    close $out;
    open my $in, "<", "$dir/fd.bin" or die;
    binmode $in;
    my @got = (fd_retrieve($in), fd_retrieve($in), fd_retrieve($in));
    print "fd: $got[0][0] $got[1]{two} ${$got[2]}\n";
    print "fd at end: ", defined(eval { fd_retrieve($in) }) ? "defined" : "undef", " ", $@ =~ /^Magic number checking on storable file failed/ ? "magic error" : "[$@]", "\n";
}

# images through in-memory handles, as pstore and pretrieve see them
{
    my $buf = "";
    open my $out, ">", \$buf or die;
    Storable::net_pstore($out, [4, 5]) or die;
    close $out;
    print "scalar handle: ", unpack("H*", $buf), "\n";
    open my $in, "<", \$buf or die;
    print "read back: @{ Storable::pretrieve($in) }\n";
    for my $bad ("hello world!", "abc", "zst0\x05", "zarn-store", substr($buf, 0, -1)) {
        my $copy = $bad;
        open my $fh, "<", \$copy or die;
        my $r = eval { Storable::pretrieve($fh) };
        (my $e = $@) =~ s/ at .*//s;
        print "bad file ", length($bad), ": ", $e ne "" ? $e : defined $r ? "defined" : "undef", "\n";
    }
    # a hostile length in a file costs only the bytes behind it
    for my $bad ("zst0\x05\x07\x01\x7f\xff\xff\xff", "zst0\x05\x07\x02\x7f\xff\xff\xff",
                 "zst0\x05\x07\x03\x00\x00\x00\x01\x05\x7f\xff\xff\xff",
                 "zst0\x05\x07\x13\x0a\x01P\x7f\xff\xff\xff", "zst0\x05\x07\x11\x80\x7f\xff\xff\xff") {
        open my $fh, "<", \$bad or die;
        print "hostile file length: ", defined(Storable::pretrieve($fh)) ? "defined" : "undef", "\n";
    }
    open my $closed, "<", \$buf or die;
    close $closed;
    print "closed handle: ", defined(Storable::pretrieve($closed)) ? "defined" : "undef", "\n";
    open my $ro, "<", \$buf or die;
    print "store to an input handle: ", Storable::pstore($ro, [1]), "\n";
}

# failures name the file
sub try { my ($what, $code) = @_; eval { $code->() }; (my $e = $@) =~ s/\Q$dir\E/DIR/g; print "$what: $e" }
try("retrieve missing", sub { retrieve("$dir/missing") });
try("store into missing dir", sub { store([1], "$dir/no/such") });
try("store non-reference", sub { store(1, "$dir/x") });
try("nstore glob", sub { nstore(\*STDOUT, "$dir/glob.bin") });
print "failed store leaves no file: ", -e "$dir/glob.bin" ? "left" : "removed", "\n";
{
    open my $fh, ">", "$dir/notimage" or die;
    print $fh "just some text here";
    close $fh;
}
try("retrieve non-image", sub { retrieve("$dir/notimage") });

# header readers
for my $f ("store.bin", "nstore.bin") {
    my $i = file_magic("$dir/$f");
    print "file_magic $f: ", join(",", map { "$_=" . ($i->{$_} // "-") } qw(version version_nv major minor netorder byteorder intsize longsize ptrsize nvsize hdrsize)),
          " file=", $i->{file} =~ /\Q$f\E$/ ? "name" : "?", "\n";
}
for my $img (freeze([1]), nfreeze([1]), "\x02", "\x04\x07\x04", "") {
    my $i = read_magic($img);
    print "read_magic ", unpack("H*", substr($img, 0, 3)), ": ",
          $i ? join(",", map { "$_=" . ($i->{$_} // "-") } qw(version major minor netorder byteorder hdrsize)) : "undef", "\n";
}
print "read_magic of a file without magic: ", defined(read_magic(nfreeze([1]), "f")) ? "defined" : "undef", "\n";
print "read_magic with magic: ", read_magic("zst0" . nfreeze([1]))->{hdrsize}, "\n";

unlink glob("$dir/*");
rmdir $dir or print "left: $!\n";
