# Digest::SHA: one-shot digests and HMACs in all forms, digest objects,
# state handles and their misuse.
use Digest::SHA qw(sha1_hex sha256_base64 hmac_sha256_hex);

sub E { my $e = $@; $e =~ s/ at \S+ line \d+\.\n\z/\n/; $e }

# one-shot digests: every algorithm and form; hex from hashlib below
my @msgs = ("", "abc", "a" x 111, "a" x 112, join("", map { chr } 0 .. 255) x 3);
for my $alg (1, 224, 256, 384, 512) {
    no strict 'refs';
    for my $i (0 .. $#msgs) {
        my $m = $msgs[$i];
        my $hex = &{"Digest::SHA::sha${alg}_hex"}($m);
        my $raw = &{"Digest::SHA::sha${alg}"}($m);
        my $b64 = &{"Digest::SHA::sha${alg}_base64"}($m);
        print "$alg $i $hex ", length($raw), " ", length($b64),
            (unpack("H*", $raw) eq $hex ? "" : " RAW-MISMATCH"),
            ($b64 =~ /=/ ? " PADDED" : ""), "\n";
    }
}
print sha256_base64("abc"), " ", Digest::SHA::sha1_base64("abc"), "\n";
print Digest::SHA::sha256_hex("a", "bc") eq Digest::SHA::sha256_hex("abc") ? "same" : "diff",
    " ", sha1_hex(), "\n";

# HMAC: key lengths either side of both block sizes
for my $alg (1, 224, 256, 384, 512) {
    no strict 'refs';
    for my $klen (0, 64, 65, 128, 129) {
        my $key = join "", map { chr(($_ * 7 + 3) & 255) } 1 .. $klen;
        print "hmac $alg $klen ", &{"Digest::SHA::hmac_sha${alg}_hex"}("data", "more", $key), "\n";
    }
}
print hmac_sha256_hex("what do ya want for nothing?", "Jefe"), "\n";
print hmac_sha256_hex(), "\n";
print hmac_sha256_hex("key only"), " ", hmac_sha256_hex("", "key only"), "\n";
print length(Digest::SHA::hmac_sha384("x", "k")), " ", Digest::SHA::hmac_sha1_base64("x", "k"), "\n";

# objects
my $d = Digest::SHA->new(256);
$d->add("a");
my $e = $d->clone;
$d->add("bc");
$e->add("bc");
print $d->hexdigest eq $e->hexdigest ? "same" : "diff", " ", $d->algorithm, " ", $d->hashsize,
    " ", Digest::SHA->new(1)->algorithm, " ", Digest::SHA->new(1)->hashsize, "\n";
print Digest::SHA->new(1)->add("abc")->add_bits("101")->hexdigest, "\n";
print Digest::SHA->new("sha384")->algorithm, " ", Digest::SHA->new("SHA-224")->hashsize, " ",
    defined(Digest::SHA->new(160)) ? "obj" : "undef", "\n";
my $o = Digest::SHA->new(1);
$o->add("abc");
print $o->hexdigest, " ", $o->hexdigest, "\n";   # the second is of the empty message
$o->add("abc");
print $o->b64digest, " ", length($o->digest), "\n";
$o->add("junk");
$o->reset;
print $o->add("abc")->hexdigest eq sha1_hex("abc") ? "reset" : "not reset", "\n";
$o->add("x");
$o->new(512);
print $o->algorithm, " ", $o->add("abc")->hexdigest eq Digest::SHA::sha512_hex("abc") ? "ok" : "bad", "\n";
print Digest::SHA->new(1)->add_bits("abc\xa0", 27)->hexdigest, " ",
    Digest::SHA->new(1)->add_bits("\x98", 500)->hexdigest eq sha1_hex("\x98") ? "clamped" : "not", "\n";

# a file, in binary, universal-newline and bit modes
open(my $fh, ">", "sha_add.tmp") or die;
binmode $fh;
print $fh "one\r\ntwo\rthree\n", "0110 0001x0110";
close $fh;
print Digest::SHA->new(256)->addfile("sha_add.tmp")->hexdigest eq
    Digest::SHA::sha256_hex("one\r\ntwo\rthree\n0110 0001x0110") ? "b" : "b?", " ",
    Digest::SHA->new(256)->addfile("sha_add.tmp", "U")->hexdigest eq
    Digest::SHA::sha256_hex("one\ntwo\nthree\n0110 0001x0110") ? "U" : "U?", "\n";
open($fh, "<", "sha_add.tmp") or die;
print Digest::SHA->new(1)->addfile($fh)->hexdigest eq
    Digest::SHA::sha1_hex("one\r\ntwo\rthree\n0110 0001x0110") ? "handle" : "handle?", "\n";
close $fh;
open($fh, ">", "sha_add.tmp") or die;
print $fh "01100001 01100010 011000";
close $fh;
print Digest::SHA->new(1)->addfile("sha_add.tmp", "0")->hexdigest eq
    Digest::SHA->new(1)->add_bits("0110000101100010011000")->hexdigest ? "bits" : "bits?", "\n";
unlink "sha_add.tmp";
eval { Digest::SHA->new(1)->addfile("no/such/file") };
print E() =~ /^Open failed for 'no\/such\/file'/ ? "open failed\n" : E();

# UTF-8 state: the stored bytes are hashed
my $u = "\xe9";
utf8::upgrade($u);
print sha1_hex($u) eq sha1_hex("\xc3\xa9") ? "encoded" : "other", "\n";

# state handles
my $s = Digest::SHA::shaopen(1);
print ref($s), " ", Digest::SHA::shawrite("a", 1000, $s), " ",
    Digest::SHA::Hexdigest(\$s) eq sha1_hex("a") ? "same" : "diff", " ",
    Digest::SHA::shawrite("abc", 0, $s), "\n";
print defined(Digest::SHA::shaopen(160)) ? "defined" : "undef", "\n";
my $dup = Digest::SHA::shadup($s);
Digest::SHA::shawrite("xyz", 24, $s);
Digest::SHA::shawrite("xyz", 24, $dup);
print Digest::SHA::Hexdigest(\$s) eq Digest::SHA::Hexdigest(\$dup) ? "dup" : "dup?", "\n";
Digest::SHA::shawrite("xyz", 24, $s);
Digest::SHA::sharewind($s);
print Digest::SHA::Hexdigest(\$s) eq sha1_hex("") ? "rewound" : "not rewound", "\n";
print Digest::SHA::shaclose($s), " ", Digest::SHA::shaclose($dup), "\n";

# misuse croaks, never crashes
for my $code (
    sub { Digest::SHA::shaclose(\1) },
    sub { Digest::SHA::shawrite("a", 8, "SHAPtr") },
    sub { Digest::SHA::shawrite("a", 8, $s) },          # closed above
    sub { Digest::SHA::shadup($dup) },
    sub { Digest::SHA::add(\"x", "a") },
    sub { Digest::SHA::digest("x") },
    sub { Digest::SHA::hashsize(\\1) },
    sub { Digest::SHA::Hexdigest(\$s) },
    sub { &Digest::SHA::shawrite("a", 8) },
    sub { &Digest::SHA::shaopen() },
) {
    eval { $code->() };
    print E();
}
