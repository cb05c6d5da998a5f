# SDBM_File and an independent reader and writer of the file format
# agree, over 20,000 random binary keys (bytes of 0x80 and above make the
# signed hash decide pages)
use Fcntl;
require SDBM_File;
(my $tool = __FILE__) =~ s{[^/]+$}{sdbm_format.py};
if ($tool !~ m{^/}) { chomp(my $cwd = `pwd`); $tool = "$cwd/$tool" }
my $dir = "/tmp/zarn-sdbm-python-$$";
mkdir $dir or die "$dir: $!";
chdir $dir or die;
END { chdir "/"; if (opendir(my $d, $dir)) { unlink map { "$dir/$_" } grep { !/^\.\.?$/ } readdir $d; rmdir $dir } }

my $seed = 4242;
sub rnd { $seed = ($seed * 69069 + 1) % 4294967296; $seed >> 16 }
sub bytes_of { my ($n) = @_; join "", map { chr(rnd() % 256) } 1 .. $n }
my %data;
while (keys %data < 20000) {
    my $k = bytes_of(1 + rnd() % 24);
    $data{$k} = bytes_of(rnd() % 40);
}
open(my $l, ">", "listing") or die;
print $l unpack("H*", $_), "\t", unpack("H*", $data{$_}), "\n" for sort keys %data;
close $l;

tie(my %w, "SDBM_File", "ours", O_RDWR|O_CREAT, 0644) or die "$!";
$w{$_} = $data{$_} for sort keys %data;
untie %w;
print "ours: ", `python3 $tool check ours listing`;

print "theirs: ", `python3 $tool write theirs listing`;
tie(my %r, "SDBM_File", "theirs", O_RDONLY, 0) or die "$!";
my ($bad, $n) = (0, 0);
for my $k (keys %data) { $bad++ unless defined $r{$k} && $r{$k} eq $data{$k} }
$n++ while defined(each %r);
print "read back: $bad wrong, $n keys\n";
