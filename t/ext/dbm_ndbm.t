# NDBM_File over the system's ndbm library, checked against another
# program that uses the same library
use Fcntl;
require SDBM_File;
require NDBM_File;
sub E { my $e = $@; $e =~ s/ at \S+ line \d+\.\n\z/\n/; $e }
(my $helper = $^X) =~ s{bin/[^/]+$}{t/helpers/ndbm_helper};
if ($helper !~ m{^/}) { chomp(my $cwd = `pwd`); $helper = "$cwd/$helper" }
my $dir = "/tmp/zarn-dbm-ndbm-$$";
mkdir $dir or die "$dir: $!";
chdir $dir or die;
END { chdir "/"; if (opendir(my $d, $dir)) { unlink map { "$dir/$_" } grep { !/^\.\.?$/ } readdir $d; rmdir $dir } }

{
    tie(my %n, "NDBM_File", "n", O_RDWR|O_CREAT, 0644) or die "$!";
    $n{k} = "v"; $n{e} = undef;
    print "$n{k} [$n{e}] ", scalar(() = tied(%n)->clearerr), " ", tied(%n)->error, "\n";
    $n{""} = "empty key";
    print "empty key: $n{''}, ", join(",", sort keys %n), "\n";
    print "delete: ", tied(%n)->DELETE("nosuch") != 0 ? "absent" : "?", " ", delete $n{""}, "\n";
    eval { exists $n{k} }; print E();
    eval { tied(%n)->STORE("k", "w", 0) };
    print E() =~ /^ndbm store returned 1, errno \d+, key "k"$/ ? "insert refused" : E(), " $n{k}\n";
    # filters as in the other dbm classes
    tied(%n)->filter_store_key(sub { $_ = "f_$_" });
    tied(%n)->filter_fetch_value(sub { $_ = "<$_>" if defined });
    $n{x} = 1;
    tied(%n)->filter_store_key(undef);
    print "filters: $n{f_x} ", defined $n{x} ? "x" : "nox", "\n";
    tied(%n)->filter_fetch_value(undef);
    delete $n{f_x};
    untie %n;
}
print map { "  $_" } sort `$helper read n`;
system($helper, "write", "w", "from", "helper", "nul", "") == 0 or die "helper write";
{
    tie(my %w, "NDBM_File", "w", O_RDONLY, 0) or die "$!";
    print "helper wrote: ", join(",", map { "$_=$w{$_}" } sort keys %w), "\n";
    eval { $w{x} = 1 };
    print E() =~ /^ndbm store returned -1, errno \d+, key "x"$/ ? "read-only store refused\n" : E();
}
print defined(tie my %m, "NDBM_File", "missing", O_RDWR, 0) ? "t" : "undef $!", "\n";
{
    open(my $o, ">", "r.pag") or die; binmode $o;
    my $junk = join("", map { chr(($_ * 131 + 7) % 256) } 1 .. 4096);
    print $o $junk; close $o;
    open($o, ">", "r.dir") or die; close $o;
    my $t = tie my %r, "NDBM_File", "r", O_RDWR, 0;
    open(my $i, "<", "r.pag") or die; binmode $i; my $after = do { local $/; <$i> };
    print defined $t ? "tied" : "undef", " ", $after eq $junk ? "unchanged" : "CHANGED", "\n";
}
