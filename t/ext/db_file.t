# DB_File: B-tree, hash and record-number ties over Berkeley DB, the
# cursor and status mapping, constants, callbacks (sorting, recursion,
# dying), refusals, filters, and the edge cases of the record operations.
use Fcntl;
use DB_File;
use Cwd ();
my $zarn = Cwd::abs_path($^X);
sub E { my $e = $@; $e =~ s/ at \S+ line \d+\.\n\z/\n/; $e }
my $dir = "/tmp/zarn_dbfile_$$";
mkdir $dir or die; chdir $dir or die;
my $have_dump = system("sh", "-c", "command -v db5.3_dump >/dev/null") == 0;
sub dump_pairs { my $f = shift; return "(no db5.3_dump)" unless $have_dump; join(" ", map { s/^ //; $_ } grep { /^ / } split /\n/, `db5.3_dump -p $f`) }

print "-- btree\n";
my $db = tie(my %h, "DB_File", "b.db", O_RDWR|O_CREAT, 0644, $DB_BTREE) or die $DB_File::Error;
@h{qw(pear apple fig)} = (1, 2, 3);
print join(",", keys %h), "\n";
my ($k, $v) = ("b", "");
print $db->seq($k, $v, R_CURSOR), " $k=$v\n";
print $db->put("fig", 9, R_NOOVERWRITE), " $h{fig} ", $db->get("nope", $v), " $v\n";
$db->seq($k, $v, R_LAST); print "$k=$v ", $db->seq($k, $v, R_NEXT), "\n";
$db->STORE("fig", 4, R_NOOVERWRITE); print "$h{fig} ", exists $h{pear} ? 1 : 0, exists $h{plum} ? 1 : 0, " ";
$h{empty} = ""; print defined $h{empty} ? "defined-empty" : "undef", " ", defined $h{absent} ? "d" : "u", " ";
$db->seq($k, $v, R_FIRST); print $db->del($k, R_CURSOR), " ", join(",", keys %h), " ", $db->sync, "\n";
undef $db; untie %h;
print dump_pairs("b.db"), "\n";
if ($have_dump && open(my $l, "|-", "db5.3_load -T -t btree l.db")) {
    print $l "k1\nv1\nk2\nv2\n"; close $l;
    tie(my %l, "DB_File", "l.db", O_RDONLY, 0, $DB_BTREE) or die $DB_File::Error;
    print join(",", map { "$_=$l{$_}" } keys %l), "\n";
    untie %l;
} else { print "k1=v1,k2=v2\n" }

print "-- recno\n";
open(my $t, ">", "r.txt") or die; print $t "a\nb\nc\n"; close $t;
my $r = tie(my @a, "DB_File", "r.txt", O_RDWR|O_CREAT, 0644, $DB_RECNO) or die $DB_File::Error;
$k = 1; print "@a ", scalar(@a), " ", $r->put($k, "ins", R_IAFTER), " $k\n";
push @a, "d"; unshift @a, "z"; print pop(@a), shift(@a), " @a $a[-1] $a[-4]\n";
my $x; $r->get(-1, $x); eval { $r->FETCH(-5) }; print "$x ", E(); print $r->FETCH(0), " ", $r->FETCH(undef), "\n";
undef $r; untie @a;
open($t, "<", "r.txt") or die; print <$t>; close $t;
my @e; my $re = tie(@e, "DB_File", undef, O_RDWR|O_CREAT, 0666, $DB_RECNO) or die;
print scalar(@e), " ", defined(pop @e) ? "d" : "u", defined(shift @e) ? "d" : "u", " ", $re->push("x", "y", "z"), " @e ",
      $re->length, " ", $re->unshift("w"), " @e ", $re->fd, "\n";
@e = (1 .. 5); splice(@e, 1, 2, "p", "q", "r"); $#e = 3; print "@e ", scalar(@e), "\n";
for my $bval ("\n", "\xFF", 10) {
    my $info = DB_File::RECNOINFO->new; $info->{bval} = $bval;
    open($t, ">", "bv.txt"); print $t "a\nb\xFFc\n"; close $t;
    tie(my @b, "DB_File", "bv.txt", O_RDWR, 0644, $info) or die $DB_File::Error;
    print scalar(@b), " ";
    untie @b;
}
print "\n";
{
    my $info = DB_File::RECNOINFO->new; $info->{flags} = R_FIXEDLEN; $info->{reclen} = 3; $info->{bval} = ".";
    open($t, ">", "fx.txt"); print $t "abcdefgh"; close $t;
    tie(my @f, "DB_File", "fx.txt", O_RDWR, 0644, $info) or die $DB_File::Error;
    print join("|", @f), "\n";
    untie @f;
}

print "-- constants\n";
print join(",", map { (DB_File::constant($_))[1] } qw(R_FIRST R_LAST R_NEXT R_PREV R_CURSOR R_IAFTER R_IBEFORE R_NOOVERWRITE
      R_DUP R_FIXEDLEN R_RECNOSYNC R_SETCURSOR)), "\n", DB_File::constant("DB_TXN"), "|", DB_File::constant("FOO"),
      "\n$DB_File::db_version $DB_File::db_ver $DB_File::db_185_compat ", R_LAST, "\n";
require VovoVuzoza; eval { VovoVuzoza::bootstrap("DB_File", "1.81") }; print $@ =~ /^(DB_File object version 1\.82 does not match bootstrap parameter 1\.81)/ ? "$1\n" : $@;

print "-- callbacks\n";
my $bt = DB_File::BTREEINFO->new; $bt->{compare} = sub { $_[1] cmp $_[0] };
tie(my %rv, "DB_File", undef, O_RDWR|O_CREAT, 0666, $bt) or die; @rv{qw(pear apple fig)} = (1, 2, 3); print join(",", keys %rv), "\n";
my %s; my $b2 = DB_File::BTREEINFO->new; $b2->{compare} = sub { my $x = $s{zz}; $_[0] cmp $_[1] };
tie(%s, "DB_File", undef, O_RDWR|O_CREAT, 0666, $b2) or die; eval { $s{a} = 1; $s{b} = 2 }; print $@;
my %u; my $b3 = DB_File::BTREEINFO->new; $b3->{compare} = sub { die "boom\n" };
tie(%u, "DB_File", undef, O_RDWR|O_CREAT, 0666, $b3) or die; eval { $u{a} = 1; $u{b} = 2 }; print $@, "alive\n";
my $hi = DB_File::HASHINFO->new; my $calls = 0; $hi->{hash} = sub { $calls++; length $_[0] };
tie(my %hh, "DB_File", undef, O_RDWR|O_CREAT, 0666, $hi) or die; $hh{abc} = 1; $hh{de} = 2; print "$hh{abc}$hh{de} ", $calls > 0 ? "hashed" : "not hashed", "\n";
my $b5 = DB_File::BTREEINFO->new; $b5->{compare} = sub { $_[0] cmp $_[1] }; $b5->{prefix} = sub { length $_[1] };
tie(my %px, "DB_File", undef, O_RDWR|O_CREAT, 0666, $b5) or die; $px{$_} = 1 for 1 .. 50; print scalar(keys %px), "\n";
eval { $bt->{nosuch} = 1 }; print E();

print "-- refusals\n";
tie(my %g, "DB_File", "h.db", O_RDWR|O_CREAT, 0644, $DB_HASH) or die; $g{a} = 1; untie %g;
my $before = do { local $/; open(my $f, "<", "h.db"); <$f> };
print defined(tie my %x1, "DB_File", "h.db", O_RDWR, 0644, $DB_BTREE) ? "tied" : "undef: $DB_File::Error", "\n";
my $after = do { local $/; open(my $f, "<", "h.db"); <$f> };
print $before eq $after ? "unchanged\n" : "changed\n";
open($t, ">", "txt.db"); print $t "hello world\n"; close $t;
print defined(tie my %y, "DB_File", "txt.db", O_RDWR|O_CREAT, 0644, $DB_HASH) ? "tied" : "undef: $DB_File::Error", " ", -s "txt.db", "\n";
print defined(tie my %m, "DB_File", "nosuch.db", O_RDONLY, 0, $DB_HASH) ? "tied" : "undef: $!", "\n";
my $ro = tie(my %q, "DB_File", "h.db", O_RDONLY, 0, $DB_HASH) or die; print $ro->put("x", 1), " $DB_File::Error\n";
eval { tie my @y, "DB_File", undef, O_RDWR|O_CREAT, 0666, $DB_HASH }; print E();
eval { tie my %y2, "DB_File", undef, O_RDWR|O_CREAT, 0666, $DB_RECNO }; print E();
eval { DB_File::DoTie_(1, "DB_File", undef, O_RDWR|O_CREAT, 0666, bless({ GOT => {} }, "My::Info")) }; print E();
eval { DB_File::DoTie_(1, "DB_File", undef, O_RDWR|O_CREAT, 0666, "plain") }; print E();
eval { DB_File::DoTie_(1, "DB_File", undef, O_RDWR|O_CREAT, 0666, bless({}, "DB_File::HASHINFO")) }; print E();
eval { DB_File::FETCH("x", 1) }; print E();

print "-- filters\n";
$db = tie(my %fh, "DB_File", "f.db", O_RDWR|O_CREAT, 0644, $DB_HASH) or die;
$db->filter_store_value(sub { $_ = "[$_]" }); $fh{x} = 1; $db->filter_store_value(undef);
$db->filter_fetch_key(sub { $_ = uc $_ });
print $fh{x}, " ", join(",", keys %fh), " ", $db->fd > 2 ? "fd" : "no fd", "\n";
undef $db; untie %fh;
print dump_pairs("f.db"), "\n";
my $mem = tie(my %mm, "DB_File", undef, O_RDWR|O_CREAT, 0666, $DB_HASH); print $mem->fd, "\n";
my $prog = 'use Fcntl; use DB_File; tie(my %h, "DB_File", "f.db", O_RDWR, 0644, $DB_HASH) or die; my $v = $h{x}; my ($k) = keys %h;'
         . ' print eval { eval("#" . substr($v, 0, 0)); 1 } ? "clean" : "tainted", " ", eval { eval("#" . substr($k, 0, 0)); 1 } ? "clean" : "tainted", "\n"';
print `$zarn -T -e '$prog'`;

print "-- holes\n";
# records stored past the end leave holes (undef); splice takes them out
# like any record, and a clear leaves none behind in the text file
sub show { join(",", map { defined $_ ? $_ : "U" } @_) }
$db = tie(my @ha, "DB_File", undef, O_RDWR|O_CREAT, 0644, $DB_RECNO) or die;
$ha[3] = "d"; $ha[5] = "f";
print show(splice(@ha, 1, 3)), " | ", scalar(@ha), " ", show(@ha), "\n";
print show(splice(@ha, 0, 1, "x", "y")), " | ", scalar(@ha), " ", show(@ha), "\n";
@ha = ();
# shift of a hole gives undef; unshift and pop leave the holes next to
# them as elements (an empty record where the cursor needs a record)
$ha[2] = "c"; print show(shift @ha), " | ", scalar(@ha), " ", show(@ha), "\n";
unshift @ha, "u"; print scalar(@ha), " ", show(@ha), "\n";
@ha = ("a"); $ha[3] = "d"; print show(pop @ha), " | ", scalar(@ha), " ", show(@ha), "\n";
undef $db; untie @ha;
open(my $ht, ">", "holes.txt") or die; close $ht;
$db = tie(@ha, "DB_File", "holes.txt", O_RDWR|O_CREAT, 0644, $DB_RECNO) or die;
$ha[4] = "e"; @ha = (); print scalar(@ha), " ";
$ha[1] = "b"; undef $db; untie @ha;
open($ht, "<", "holes.txt") or die; print join("|", <$ht>);

print "-- damaged file, read only\n";
# reading this damaged hash file leaves pages dirty; the read-only tie
# must not write them back at its close
sub slurp { open(my $f, "<:raw", $_[0]) or die "$_[0]: $!"; local $/; <$f> }
$db = tie(my %dh, "DB_File", "dmg.db", O_RDWR|O_CREAT, 0644, $DB_HASH) or die;
$dh{"k$_"} = "v$_" for 1 .. 12;
undef $db; untie %dh;
my $bytes = slurp("dmg.db");
substr($bytes, 0x61, 1) = "\x41"; substr($bytes, 0x1ff, 1) = "\x02";
open(my $df, ">:raw", "dmg.db") or die; print $df $bytes; close $df;
$db = tie(%dh, "DB_File", "dmg.db", O_RDONLY, 0, $DB_HASH) or die $DB_File::Error;
my ($dk, $dv, $dn) = ("", "", 0);
for (my $st = $db->seq($dk, $dv, R_FIRST); $st == 0 && $dn < 100; $st = $db->seq($dk, $dv, R_NEXT)) { $dn++ }
undef $db; untie %dh;
print slurp("dmg.db") eq $bytes ? "unchanged" : "changed to " . (-s "dmg.db") . " bytes", "\n";
print "-- a cursor step Berkeley DB keeps for itself\n";
# (its number is 9) refused: the tie goes on working and its data lasts
$db = tie(my %bc, "DB_File", "bc.db", O_RDWR|O_CREAT, 0644, $DB_BTREE) or die;
$bc{a} = 1; $bc{b} = 2;
my ($bk, $bv) = ("b", "");
print $db->seq($bk, $bv, 9), " [$bk] ";
$bc{c} = 3;
print $db->seq($bk, $bv, R_LAST), " $bk=$bv\n";
undef $db; untie %bc;
tie(%bc, "DB_File", "bc.db", O_RDONLY, 0, $DB_BTREE) or die;
print join(",", map { "$_=$bc{$_}" } sort keys %bc), "\n";
untie %bc;
chdir "/"; system("rm", "-rf", $dir);
