# SHA state files: the dump format, dump/load/continue for every algorithm,
# the reader's leniency and the files it refuses.  Standard input holds a
# state file for the load from "".
use Digest::SHA;

my $s = Digest::SHA::shaopen(1);
Digest::SHA::shawrite("abc", 24, $s);
Digest::SHA::shadump("", $s);

my $file = "sha_state.tmp";
my $data = join "", map { chr(($_ * 91 + 7) & 255) } 0 .. 700;

# dump in mid-message, load, continue: the uninterrupted digest, also
# when the pending bits end inside a byte
for my $alg (1, 224, 256, 384, 512) {
    for my $head (8 * 130 + 3, 8 * 3, 1) {
        my $full = Digest::SHA::shaopen($alg);
        Digest::SHA::shawrite($data, 8 * length($data), $full);
        my $a = Digest::SHA::shaopen($alg);
        my $bits = unpack("B*", $data);
        Digest::SHA::shawrite(pack("B*", substr($bits, 0, $head)), $head, $a);
        Digest::SHA::shadump($file, $a) or die "dump failed";
        my $b = Digest::SHA::shaload($file) or die "load failed";
        my $rest = substr($bits, $head);
        Digest::SHA::shawrite(pack("B*", $rest), length $rest, $b);
        print "$alg $head ", Digest::SHA::Hexdigest(\$b) eq Digest::SHA::Hexdigest(\$full)
            ? "same" : "DIFF", "\n";
    }
}

# the object interface
my $d = Digest::SHA->new(384);
$d->add("hello ");
$d->dump($file);
my $e = Digest::SHA->load($file);
print $e->algorithm, " ", $e->add("world")->hexdigest eq Digest::SHA::sha384_hex("hello world")
    ? "continued" : "DIFF", "\n";

sub write_file { open(my $fh, ">", $file) or die; print $fh @_; close $fh }
sub loads { write_file(@_); my $h = Digest::SHA::shaload($file); defined $h ? $h : undef }

my $block = join(":", ("00") x 64);
my $abc = join "", "alg:1\n", "H:67452301:efcdab89:98badcfe:10325476:c3d2e1f0:0:0:0\n",
    "block:61:62:63:", join(":", ("00") x 61), "\n", "blockcnt:24\n",
    "lenhh:0\nlenhl:0\nlenlh:0\nlenll:24\n";
my $h = loads($abc);
print "plain ", Digest::SHA::Hexdigest(\$h), "\n";

# comments, blank lines, white space as separators, a short H line
(my $lenient = $abc) =~ s/:/ \t/g;
$lenient =~ s/^H.*$/H 67452301 efcdab89 98badcfe/m;   # the rest keep their initial values
$lenient = "# saved state\n\n" . join("\n  \n# between\n", split /\n/, $lenient) . "\n";
$h = loads($lenient);
print "lenient ", defined $h ? Digest::SHA::Hexdigest(\$h) : "undef", "\n";

# refused files
my %bad = (
    "blockcnt 512"   => do { (my $x = $abc) =~ s/blockcnt:24/blockcnt:512/; $x },
    "alg 160"        => do { (my $x = $abc) =~ s/alg:1/alg:160/; $x },
    "ends early"     => substr($abc, 0, index($abc, "lenhh")),
    "wrong tag"      => do { (my $x = $abc) =~ s/lenhl/lenHL/; $x },
    "tags reordered" => do { (my $x = $abc) =~ s/(block:.*\n)(blockcnt:24\n)/$2$1/; $x },
    "empty"          => "",
    "no token"       => "::::\n",
);
for my $k (sort keys %bad) {
    print "$k: ", defined(loads($bad{$k})) ? "loaded" : "undef", "\n";
}
# SHA-512's blockcnt may reach 1023, not 1024
my $big = Digest::SHA::shaopen(512);
Digest::SHA::shadump($file, $big);
open(my $in, "<", $file) or die;
my $text = join "", <$in>;
close $in;
(my $x1 = $text) =~ s/blockcnt:0/blockcnt:1023/;
(my $x2 = $text) =~ s/blockcnt:0/blockcnt:1024/;
print "1023: ", defined(loads($x1)) ? "loaded" : "undef", ", 1024: ",
    defined(loads($x2)) ? "loaded" : "undef", "\n";
print defined(Digest::SHA::shaload("no/such/dir/file")) ? "loaded" : "undef",
    " ", Digest::SHA::shadump("no/such/dir/file", $big), "\n";
unlink $file;

# standard input
my $std = Digest::SHA::shaload("");
Digest::SHA::shawrite("d", 8, $std);
print "stdin ", Digest::SHA::Hexdigest(\$std) eq Digest::SHA::sha256_hex("abcd") ? "continued" : "DIFF", "\n";
