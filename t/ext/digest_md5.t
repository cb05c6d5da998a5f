# Digest::MD5: one-shot functions, objects, addfile and misuse.
use Digest::MD5 qw(md5 md5_hex md5_base64);

sub E { my $e = $@; $e =~ s/ at \S+ line \d+\.\n\z/\n/; $e }

print md5_hex("a", "bc"), " ", md5_base64(""), " ", length(md5("x")), "\n";
print md5_hex(), " ", md5_hex("message digest"), "\n";
for my $n (55, 56, 63, 64, 65, 1000) {
    my $m = "q" x $n;
    print "$n ", md5_hex($m), " ", md5_base64($m), "\n";
}

my $c = Digest::MD5->new;
$c->add("a");
my $k = $c->clone;
$c->add("bc");
$k->add("bc");
print $c->hexdigest eq $k->hexdigest ? "same" : "diff", " ", $c->hexdigest, "\n";
print ref($k), " ", $k->add("abc")->b64digest, " ", length($k->add("abc")->digest), "\n";
my $n = $c->add("junk")->new;
print $n == $c ? "same object" : "new object", " ", $n->add("abc")->hexdigest, "\n";
{
    package My::MD5;
    our @ISA = ('Digest::MD5');
}
my $sub = My::MD5->new;
print ref($sub), " ", ref($sub->clone), " ", $sub->add("abc")->hexdigest, "\n";

# UTF-8 state: byte values, and a wide character croaks
my $u = "\xe9";
utf8::upgrade($u);
print md5_hex($u) eq md5_hex("\xe9") ? "bytes" : "other", "\n";
eval { md5("\x{263a}") };
print E();
my $w = Digest::MD5->new->add("ab");
eval { $w->add("c", "\x{100}") };
print E(), $w->hexdigest eq md5_hex("abc") ? "kept the earlier arguments\n" : "lost them\n";

# addfile: whole blocks and a partial block first, an exhausted handle
open(my $out, ">", "md5_add.tmp") or die;
binmode $out;
my $content = join "", map { chr(($_ * 13) & 255) } 1 .. 10000;
print $out $content;
close $out;
open(my $fh, "<", "md5_add.tmp") or die;
binmode $fh;
my $f = Digest::MD5->new->add("xyz");
print $f->addfile($fh) == $f ? "self" : "other", " ",
    $f->hexdigest eq md5_hex("xyz" . $content) ? "topped up" : "DIFF", " ";
print Digest::MD5->new->add("p")->addfile($fh)->hexdigest eq md5_hex("p") ? "at eof" : "DIFF", "\n";
close $fh;
open(F, "<", "md5_add.tmp") or die;
print Digest::MD5->new->addfile(*F)->hexdigest eq md5_hex($content) ? "glob" : "DIFF", "\n";
close F;

# misuse
open(F, "<", "md5_add.tmp") or die;
close F;
eval { Digest::MD5->new->addfile(*F) };
print E();
opendir(my $dh, ".") or die;
if (open(my $dir, "<", ".")) {
    eval { Digest::MD5->new->addfile($dir) };
    print E();
}
else {
    print "Reading from filehandle failed\n";
}
eval { Digest::MD5->new->addfile(undef) };
print E();
unlink "md5_add.tmp";
for my $code (
    sub { Digest::MD5::hexdigest("x") },
    sub { Digest::MD5::add(\1, "x") },
    sub { Digest::MD5::clone(\(my $x = 5)) },
    sub { my $fake = bless \(my $x = 5), "My::Fake"; Digest::MD5::add($fake, "x") },
    sub { Digest::MD5::digest() },
    sub { Digest::MD5::addfile(Digest::MD5->new) },
    sub { Digest::MD5::new() },
) {
    eval { $code->() };
    print E();
}
