# ODBM_File: one database per process, created files, the open refusals
use Fcntl;
require SDBM_File;
require ODBM_File;
sub E { my $e = $@; $e =~ s/ at \S+ line \d+\.\n\z/\n/; $e }
my $dir = "/tmp/zarn-dbm-odbm-$$";
mkdir $dir or die "$dir: $!";
chdir $dir or die;
END { chdir "/"; if (opendir(my $d, $dir)) { unlink map { "$dir/$_" } grep { !/^\.\.?$/ } readdir $d; rmdir $dir } }

eval { tie my %x, "ODBM_File", "nosuch", O_RDWR, 0 }; print E();
tie(my %o, "ODBM_File", "o", O_RDWR|O_CREAT, 0644) or die;
print "created: ", (-e "o.dir" ? "dir " : ""), (-e "o.pag" ? "pag" : ""), "\n";
$o{k} = "v";
$o{e} = undef;
eval { tie my %p, "ODBM_File", "p", O_RDWR|O_CREAT, 0644 }; print E();
print "[$o{e}] ", join(",", sort keys %o), "\n";
tied(%o)->filter_store_key(sub { $_ = uc });
$o{n} = 2;
my $nk = tied(%o)->NEXTKEY("k");
tied(%o)->filter_store_key(undef);
print "filtered: ", $o{N}, " ", defined $o{n} ? "n" : "no n", "\n";
eval { exists $o{k} }; print E();
eval { tied(%o)->error }; print E() =~ /^Can't locate object method "error" via package "ODBM_File"/ ? "no error method\n" : E();
print "delete: ", delete $o{N}, " ", tied(%o)->DELETE("nosuch") != 0 ? "absent" : "?", "\n";
untie %o;
tie(my %q, "ODBM_File", "o", O_RDWR, 0) or die;
print "$q{k}\n";
untie %q;
eval { tie my %c, "ODBM_File", "nodir/x", O_RDWR|O_CREAT, 0644 }; print E();
eval { tie my %c, "ODBM_File", "neg", O_RDWR|O_CREAT, -1 }; print E();
tie(my %again, "ODBM_File", "o", O_RDWR, 0) or die;
print "after refusals: $again{k}\n";
