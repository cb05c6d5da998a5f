# SDBM_File: the page layout on disk, splits, iteration, the error flag,
# filters, refused stores and damaged files
use Fcntl;
require SDBM_File;
sub E { my $e = $@; $e =~ s/ at \S+ line \d+\.\n\z/\n/; $e }
my $dir = "/tmp/zarn-dbm-sdbm-$$";
mkdir $dir or die "$dir: $!";
chdir $dir or die;
END { chdir "/"; if (opendir(my $d, $dir)) { unlink map { "$dir/$_" } grep { !/^\.\.?$/ } readdir $d; rmdir $dir } }

# one pair: the index, the data at the page end, no directory yet
{
    unlink "t.pag", "t.dir";
    tie(my %h, "SDBM_File", "t", O_RDWR|O_CREAT, 0644) or die "$!";
    $h{ab} = "xyz";
    untie %h;
    open(my $f, "<", "t.pag") or die; binmode $f; my $b; read($f, $b, 1024);
    print join(",", unpack("v3", $b)), " ", substr($b, 1019), " ", -s "t.pag", " ", (-s "t.dir") || 0, "\n";
}
# the first split, iteration order, the sticky error flag
{
    unlink "t.pag", "t.dir";
    my $db = tie(my %h, "SDBM_File", "t", O_RDWR|O_CREAT, 0644) or die;
    $h{"k$_"} = "x" x 100 for 0 .. 9;
    print -s "t.pag", " ", -s "t.dir", " ", join(",", keys %h), " ", $db->error, $db->clearerr, $db->error, "\n";
    undef $db;
    untie %h;
    tie(my %r, "SDBM_File", "t", O_RDONLY, 0) or die;
    my @k = keys %r;
    print tied(%r)->error, tied(%r)->clearerr, " ", length $r{k3}, " ";
    eval { $r{x} = 1 }; print E();
    eval { delete $r{k3} }; print E() || "delete refused quietly\n";
    print exists $r{k3} ? "k3 kept\n" : "k3 gone\n";
}
# filters
my $db = tie(my %h, "SDBM_File", "t", O_RDWR|O_CREAT, 0644) or die;
{
    $db->filter_store_key(sub { $_ = uc $_ }); my $k = "low"; $h{$k} = 2; my $old = $db->filter_store_key(undef);
    my $none = $db->filter_store_key(undef);
    $db->filter_fetch_value(sub { $_ = defined $_ ? "<$_>" : "none" });
    print "$k ", ref($old), " ", defined($none) ? "d" : "u", " ", exists $h{LOW} ? 1 : 0, exists $h{low} ? 1 : 0, " $h{LOW} $h{nosuch}\n";
    $db->filter_fetch_value(sub { my $x = $h{LOW} }); eval { my $v = $h{LOW} }; print E();
    $db->filter_fetch_value(undef); $h{e} = undef;
    print "$h{LOW} ", defined $h{e} ? "def" : "undef", length $h{e}, "\n";
    # fetch-key and store-value filters; an access that reaches no filter
    # goes through from inside one; a filter that dies leaves the tie usable
    $db->filter_fetch_key(sub { $_ = "[$_]" if defined });
    $db->filter_store_value(sub { my $n = $h{LOW}; $_ = "$_/$n" });
    my $v = "val";
    $h{sv} = $v;
    $db->filter_store_value(undef);
    print "$v $h{sv} ", join(",", sort grep { /sv|LOW/ } keys %h), "\n";
    $db->filter_fetch_key(undef);
    $db->filter_store_key(sub { die "no keys today\n" });
    eval { $h{x} = 1 }; print E();
    $db->filter_store_key(undef);
    $h{x} = 1;
    print "after die: $h{x} ", $db->filter_store_key(sub { $_ .= "!" }) // "none", "\n";
    my $old2 = $db->filter_store_key(sub { $_ .= "?" });
    print ref($old2), " ", exists $h{"y"} ? 1 : 0, "\n";
    $db->filter_store_key(undef);
    eval { $h{"\x{100}"} = 1 }; print E();
}
# refusals
{
    eval { $h{k} = "v" x 1008 }; print E(); $h{k} = "v" x 1007; print length $h{k}, "\n";
    eval { $db->STORE("k", "w", 0) };
    print E() =~ /^sdbm store returned 1, errno \d+, key "k"$/ ? "kept " : "?", length $h{k}, "\n";
    eval { $db->FETCH("k", 1) }; print E();
    eval { SDBM_File::FETCH(bless({}, "Other"), "k") }; print E();
    eval { SDBM_File::FIRSTKEY("SDBM_File") }; print E();
    eval { SDBM_File::DESTROY(1) }; print E();
    eval { $db->STORE("k") }; print E();
    print "delete: ", $db->DELETE("k"), " ", $db->DELETE("k"), " exists: ", $db->EXISTS("LOW"), $db->EXISTS("k"), "\n";
    # a pair of exactly 1008 bytes goes in
    $h{"12345678"} = "z" x 1000;
    print "full pair: ", length $h{"12345678"}, "\n";
    %h = ();
    print "cleared: ", scalar(keys %h), "\n";
}
undef $db;
untie %h;
# no room after ten splits: a key and the same key behind a NUL hash alike
{
    unlink "s.pag", "s.dir";
    tie(my %s, "SDBM_File", "s", O_RDWR|O_CREAT, 0644) or die;
    $s{abc} = "x" x 600;
    eval { $s{"\0abc"} = "y" x 600 };
    print E() =~ /^sdbm store returned -1, errno \d+, key ""$/ ? "refused" : "?", " ", length $s{abc}, " ",
        -s "s.pag", " ", -s "s.dir", " ", tied(%s)->error, "\n";
}
# damaged and missing files
{
    unlink "j.pag", "j.dir";
    open(my $o, ">", "j.pag") or die; binmode $o; print $o pack("v", 513), "\0" x 1022; close $o;
    open($o, ">", "j.dir") or die; close $o;
    tie(my %j, "SDBM_File", "j", O_RDWR, 0) or die;
    my $v = $j{a}; my @k = keys %j;
    print defined $v ? "d" : "u", " ", scalar(@k), " ", tied(%j)->error, "\n";
    eval { $j{a} = 1 }; print E() =~ /^sdbm store returned -1, errno \d+, key "a"$/ ? "store refused\n" : E();
    untie %j;
    open(my $i, "<", "j.pag") or die; binmode $i; my $b = do { local $/; <$i> };
    print length($b), " ", unpack("v", $b), "\n";
    print defined(tie my %m, "SDBM_File", "nosuch", O_RDWR, 0) ? "t" : "undef $!", "\n";
    print defined(tie my %e, "SDBM_File", "", O_RDWR|O_CREAT, 0644) ? "t" : "undef $!", "\n";
}
# many keys: splits deep into the directory, every key still found, and
# iteration returns each key once
{
    unlink "m.pag", "m.dir";
    tie(my %m, "SDBM_File", "m", O_RDWR|O_CREAT, 0644) or die;
    my %want;
    for my $n (1 .. 5000) {
        my $k = join("", map { chr(($n * 31 + $_ * 97) % 256) } 0 .. ($n % 13));
        $want{$k} = "v$n" x ($n % 7);
        $m{$k} = $want{$k};
    }
    delete $m{$_} for grep { length($_) % 3 == 0 } sort keys %want;
    delete $want{$_} for grep { length($_) % 3 == 0 } keys %want;
    my ($bad, $seen) = (0, 0);
    for my $k (keys %want) { $bad++ unless defined $m{$k} && $m{$k} eq $want{$k} }
    my %got;
    while (my ($k, $v) = each %m) { $seen++; $got{$k}++; $bad++ unless exists $want{$k} && $want{$k} eq $v }
    print "many: ", scalar(keys %want), " keys, $seen seen, ", scalar(grep { $_ > 1 } values %got), " twice, $bad bad, dir ",
        (-s "m.dir") % 4096 == 0 ? "whole blocks" : "partial", "\n";
}
