// DB_File under random operation sequences on hash, B-tree and
// record-number ties, in memory or on files, checked step by step against
// a model held in a plain hash or array. Keys and values carry NULs, high
// bytes and sizes past a page; the sequences add negative indexes, cursor
// steps, record inserts, splices, length changes on hash ties, filters
// (one pair that undoes itself, one that dies on a marked byte) and
// compare, prefix and hash subs that reverse, die or re-enter. Operations
// with flag values from the input run unchecked, and the model then takes
// the database's word. A file tie is reopened at the end and must hold
// what the model holds.
//
// Build with ZARN_FUZZ; run from the build tree, whose library it loads.
#include "fuzz_embed.h"

// The script sits in a raw string, so backslashes reach Perl as written and the text must not
// contain the closing delimiter. Two setup bytes come first. A first byte of 0x2d (45) gives 45 %
// 3 = 0, a hash tie; bit 4 puts it on a file; (45 >> 3) & 3 = 1 installs the reversible filters;
// (45 >> 5) & 3 = 1 picks the checksum hash sub. In the second byte, bit 1 lets newline values
// into a record-number file, bit 2 asks for 512-byte pages, and bit 4 gives a record-number file
// tie a bfname.
static const char S_program[] = R"ZZ(
use strict;
use Fcntl;
use DB_File;

my $dir = $ENV{FZ_SCRATCH} or die "no scratch directory";
sub spew { open(my $f, ">:raw", $_[0]) or die "$_[0]: $!"; print $f $_[1]; close $f or die "$_[0]: $!" }

my @keys = ("", "\0", "a", "a\0b", "\xff", "\xff\xfe", "abc", "b", "k" x 300, "\x07", "zz", "\0\0\0\0",
            "abcd", "x" x 2100, "A", "ab", "\x08", "\x80\x00\x01", "1", "-1");
my @vals = ("", "\0", "v", "a\0b", "\xff\xfe\xfd", "\n", "a\nb", "V" x 5000, "\x07", "\x08", "0", "w" x 700);
my @flag_pool = (0, R_FIRST, R_LAST, R_NEXT, R_PREV, R_CURSOR, R_IAFTER, R_IBEFORE, R_NOOVERWRITE,
                 R_DUP, R_SETCURSOR, 1 .. 40, 0x100, 0x80000, 0xffffffff);

my ($in, $pos);
sub byte { $pos < length $in ? ord substr($in, $pos++, 1) : 0 }
sub more { $pos < length $in }

my ($kind, $db, %h, @a, %m, @m, $cur, $filter_die, $cb_mode, $broken, $ops);
my ($reverse, $nl_stored, $key_filters, $dead, $had_holes);
sub DB_RUNRECOVERY () { -30973 }

sub fail { die "FAIL: $_[0]\n" }
sub show { my $s = shift; return 'undef' unless defined $s; $s = substr($s, 0, 40) . "..." if length $s > 40;
           $s =~ s/([^ -~])/sprintf "\\x%02x", ord $1/ge; "\"$s\"" }

sub kcmp { $reverse ? $_[1] cmp $_[0] : $_[0] cmp $_[1] }
sub sorted_keys { sort { kcmp($a, $b) } keys %m }

# run an operation; $die is 0 when it must not die, 1 when a fetch filter
# may stop it, 2 when a filter or a croak must. A die from a callback
# spoils the model: nothing is checked after it.
sub run {
    my ($what, $die, $code) = @_;
    my @r;
    my $ok = eval { @r = $code->(); 1 };
    my $err = $@;
    die $err if !$ok && $err =~ /^FAIL: /;
    if (!$ok) {
        if ($cb_mode >= 2 && $err =~ /^(boom|DB_File (btree_compare|btree_prefix|hash callback): recursion)/) {
            $broken = 1;
        } elsif (!$die && !$broken) {
            fail("$what died: $err");
        }
        return;
    }
    fail("$what should have died") if $die == 2 && !$broken;
    @r;
}

sub marked { grep { defined $_ && /\x07/ } @_ }
sub fetch_dies { $filter_die && grep { defined $_ && /\x08/ } @_ }
sub must { $_[0] ? 2 : 0 }
sub may { $_[0] ? 1 : 0 }

# the model takes the database's word, unless a fetch filter would stop
# the walk: then nothing more is known
sub resync {
    $cur = undef;
    return if $broken;
    return $broken = 1 if fetch_dies(@m, values %m, keys %m);
    my $ok = eval {
        if ($kind eq 'RECNO') {
            @m = ();
            my ($k, $v) = (0, "");
            for (my $st = $db->seq($k, $v, R_FIRST); $st == 0; $st = $db->seq($k, $v, R_NEXT)) { $m[$k] = $v }
        } else {
            %m = ();
            my ($k, $v) = ("", "");
            for (my $st = $db->seq($k, $v, R_FIRST); $st == 0; $st = $db->seq($k, $v, R_NEXT)) { $m{$k} = $v }
        }
        1;
    };
    $broken = 1 unless $ok;
}

sub check_walk {
    my ($k, $v) = ("", "");
    my @got;
    for (my $st = $db->seq($k, $v, R_FIRST); $st == 0; $st = $db->seq($k, $v, R_NEXT)) {
        push @got, [$k, $v];
        fail("walk does not end") if @got > 10000;
    }
    my @back;
    for (my $st = $db->seq($k, $v, R_LAST); $st == 0; $st = $db->seq($k, $v, R_PREV)) {
        unshift @back, [$k, $v];
        fail("backward walk does not end") if @back > 10000;
    }
    $cur = undef;
    return if $broken;
    fail("backward walk differs") unless join("\0", map { @$_ } @got) eq join("\0", map { @$_ } @back);
    if ($kind eq 'RECNO') {
        my @want = grep { defined $m[$_] } 0 .. $#m;
        fail("walk has " . @got . " records, model " . @want) unless @got == @want;
        for my $i (0 .. $#want) {
            fail("record $want[$i]: " . show($got[$i][0]) . "=" . show($got[$i][1]) . ", model " . show($m[$want[$i]]))
                unless $got[$i][0] == $want[$i] && $got[$i][1] eq $m[$want[$i]];
        }
        return;
    }
    fail("walk has " . @got . " pairs, model " . keys(%m)) unless @got == keys %m;
    my %seen;
    for my $p (@got) {
        my ($gk, $gv) = @$p;
        fail("walk key " . show($gk) . " twice") if $seen{$gk}++;
        fail("walk key " . show($gk) . " not in the model") unless exists $m{$gk};
        fail("walk value of " . show($gk) . ": " . show($gv) . ", model " . show($m{$gk})) unless $gv eq $m{$gk};
    }
    if ($kind eq 'BTREE') {
        my @want = sorted_keys();
        fail("B-tree walk out of order") unless join("\0", map { $_->[0] } @got) eq join("\0", @want);
    }
}

sub same { my ($x, $y) = @_; defined $x ? defined $y && $x eq $y : !defined $y }

sub hash_op {
    my $op = byte() % 20;
    my $k = $keys[byte() % @keys];
    # Berkeley DB 5.3's hash loses an overflow key once an empty key is
    # stored beside it (its own tools see the same): not this module's
    $k = "e" if $k eq "" && $kind eq 'HASH';
    my $v = $vals[byte() % @vals];
    my $kd = $filter_die && marked($k);
    my $fd = $filter_die && marked($k, $v);
    my $walk_dies = may(fetch_dies(values %m, keys %m));
    # only these leave the tie's cursor where it was
    my $from = $cur;
    $cur = undef;
    $cur = $from if $op == 1 || $op == 3 || $op == 5 || $op == 13 || $op == 10;
    if ($op == 0) {
        run("store", must($fd), sub { $h{$k} = $v; $m{$k} = $v; $cur = undef; () });
    } elsif ($op == 1) {
        my $die = must($kd || fetch_dies($m{$k}));
        my @r = run("fetch", $die, sub { my $x = $h{$k}; ($x) });
        fail("fetch " . show($k) . ": " . show($r[0]) . ", model " . show($m{$k}))
            if @r && !$broken && !same($r[0], $m{$k});
    } elsif ($op == 2) {
        run("delete", must($kd), sub { delete $h{$k}; delete $m{$k}; $cur = undef; () });
    } elsif ($op == 3) {
        my ($e) = run("exists", must($kd), sub { (exists $h{$k} ? 1 : 0) });
        fail("exists " . show($k)) if defined $e && !$broken && $e != (exists $m{$k} ? 1 : 0);
    } elsif ($op == 4) {
        my $flag = byte() & 1 ? R_NOOVERWRITE : 0;
        $cur = undef;
        my ($st) = run("put", must($fd), sub { ($db->put($k, $v, $flag)) });
        return if !defined $st || $broken;
        my $want = $flag && exists $m{$k} ? 1 : 0;
        fail("put " . show($k) . " status $st, want $want") if $st != $want;
        $m{$k} = $v if $st == 0;
    } elsif ($op == 5) {
        my $got = "keep";
        my ($st) = run("get", must($kd || fetch_dies($m{$k})), sub { ($db->get($k, $got)) });
        return if !defined $st || $broken;
        fail("get " . show($k) . " status $st") if $st != (exists $m{$k} ? 0 : 1);
        fail("get " . show($k) . ": " . show($got)) if $st == 0 && $got ne $m{$k} || $st == 1 && $got ne "keep";
    } elsif ($op == 6) {
        $cur = undef;
        my ($st) = run("del", must($kd), sub { ($db->del($k)) });
        return if !defined $st || $broken;
        fail("del " . show($k) . " status $st") if $st != (exists $m{$k} ? 0 : 1);
        delete $m{$k};
    } elsif ($op == 7) {
        run("walk", $walk_dies, \&check_walk);
    } elsif ($op == 8 || $op == 9) {
        my $how = $op == 8 ? R_CURSOR : (R_FIRST, R_LAST, R_NEXT, R_PREV)[byte() % 4];
        my ($gk, $gv) = ($k, "");
        my $die = $kd ? 2 : $walk_dies;
        my ($st) = run("seq", $die, sub { ($db->seq($gk, $gv, $how)) });
        return if !defined $st || $broken;
        fail("seq gives " . show($gk) . ", not in the model") if $st == 0 && !same($m{$gk}, $gv);
        if ($kind eq 'BTREE' && ($how == R_CURSOR || $how == R_FIRST || $how == R_LAST || defined $from)) {
            my @s = sorted_keys();
            my $want;
            if ($how == R_CURSOR) { ($want) = grep { kcmp($_, $k) >= 0 } @s }
            elsif ($how == R_FIRST) { $want = $s[0] }
            elsif ($how == R_LAST) { $want = $s[-1] }
            elsif ($how == R_NEXT) { ($want) = grep { kcmp($_, $from) > 0 } @s }
            else { ($want) = reverse grep { kcmp($_, $from) < 0 } @s }
            fail("B-tree seq $how from " . show($how == R_CURSOR ? $k : $from) . ": status $st " . show($gk)
                 . ", want " . show($want)) if (defined $want) != ($st == 0) || defined $want && $gk ne $want;
        } elsif ($kind eq 'HASH' && $how == R_CURSOR) {
            fail("hash seq R_CURSOR " . show($k) . " status $st") if $st != (exists $m{$k} ? 0 : 1);
        }
        $cur = $gk if $st == 0;
    } elsif ($op == 10 && defined $cur) {
        my ($st) = run("put at the cursor", must($fd), sub { ($db->put($k, $v, R_CURSOR)) });
        return if !defined $st || $broken;
        fail("put at the cursor status $st") if $st != 0;
        $m{$cur} = $v;
    } elsif ($op == 11 && defined $from) {
        my $at = $from;
        my ($st) = run("del at the cursor", 0, sub { ($db->del($k, R_CURSOR)) });
        return if !defined $st || $broken;
        fail("del at the cursor status $st") if $st != 0;
        delete $m{$at};
    } elsif ($op == 12) {
        $cur = undef;
        my ($n) = run("keys", may(fetch_dies(keys %m)), sub { my $n = 0; while (defined(my $x = each %h)) { $n++ } ($n) });
        fail("keys: $n, model " . keys(%m)) if defined $n && !$broken && $n != keys %m;
    } elsif ($op == 13) {
        my ($st) = run("sync", 0, sub { ($db->sync) });
        fail("sync status $st") if defined $st && !$broken && $st != 0;
    } elsif ($op == 14 && byte() < 40) {
        $cur = undef;
        run("clear", $walk_dies, sub { %h = (); %m = (); () });
        resync();
    } elsif ($op == 15 && !$key_filters) {
        # the record operations on a hash or B-tree tie (record numbers as
        # keys, which no key filter sees): keys shorter than a record
        # number count as record 0
        my $w = byte() % 5;
        my $vd = $filter_die && marked($v);
        run("record operation $w", $walk_dies, sub {
            if ($w == 0) { my $n = $db->length }
            elsif ($w == 1) { $db->push($v) unless $vd }
            elsif ($w == 2) { $db->pop }
            elsif ($w == 3) { $db->shift }
            else { $db->unshift($v) unless $vd }
            ();
        });
        resync();
    } else {
        flag_op($k, $v);
    }
}

sub flag_op {
    my ($k, $v) = @_;
    my $flag = byte() & 1 ? $flag_pool[byte() % @flag_pool] : unpack("N", pack("C4", byte(), byte(), byte(), byte()));
    my $w = byte() % 4;
    $cur = undef;
    return if $filter_die && marked($k, $v);
    my $st = eval {
        my $x = "keep";
        $w == 0 ? $db->get($k, $x, $flag) : $w == 1 ? $db->put($k, $v, $flag)
        : $w == 2 ? $db->del($k, $flag) : $db->seq($k, $x, $flag);
    };
    $broken = 1 if !defined $st && $cb_mode >= 2;
    # some flags meant for the library's own use (a seq with DB_GET_BOTHC)
    # make it give the handle up: every later call says DB_RUNRECOVERY
    $broken = $dead = 1 if defined $st && $st == DB_RUNRECOVERY;
    resync();
}

sub index_arg {
    my $b = byte();
    return $b & 0x80 ? -1 - ($b & 7) : $b % (@m + 4);
}

sub val {
    my $v = $vals[byte() % @vals];
    $v =~ /\n/ && !$nl_stored ? "" : $v;
}

# Records stored past the end leave holes below them: Berkeley DB reads
# them as empty (undef to the tie, a non-zero status to get and del), the
# cursor passes over them, and the length ends at the last real record.
# The model keeps holes as undef and drops them at its end. Operations
# whose sense over holes is the cursor's (shift, unshift, pop, splice,
# shrinking) run unchecked while there are holes; the model then takes
# the database's word.
sub trim { pop @m while @m && !defined $m[-1] }
sub holes { grep { !defined } @m }

sub unchecked {
    my ($what, $code) = @_;
    $cur = undef;
    eval { $code->(); 1 } or do {
        die $@ if $@ =~ /^FAIL/;
        $broken = 1 if $cb_mode >= 2;
    };
    resync();
}

sub recno_op {
    my $op = byte() % 18;
    my $v = val();
    my $vd = $filter_die && marked($v);
    my $n = @m;
    my $walk_dies = may(fetch_dies(@m));
    my $holes = holes();
    # the length (of negative indexes too) is read through the tie's cursor
    my $from = $cur;
    $cur = undef;
    if ($op == 0) {
        my $i = index_arg();
        run("store at $i of $n", must($i < -$n || $vd), sub {
            $a[$i] = $v;
            $i += $n if $i < 0;
            push @m, undef while @m < $i;
            $m[$i] = $v;
            ();
        });
    } elsif ($op == 1) {
        my $i = index_arg();
        my $want = $i < -$n ? undef : $m[$i];
        $cur = $from if $i >= 0;
        my @r = run("fetch $i of $n", must(fetch_dies($want)), sub { my $x = $a[$i]; ($x) });
        fail("fetch $i of $n: " . show($r[0]) . ", model " . show($want)) if @r && !$broken && !same($r[0], $want);
    } elsif ($op == 2 || $op == 5) {
        my @l = map { val() } 1 .. 1 + byte() % 3;
        return if $filter_die && marked(@l);
        if ($op == 2) { run("push", 0, sub { push @a, @l; push @m, @l; () }) }
        else {
            # nothing goes in before a hole: it becomes an empty record
            run("unshift", 0, sub { unshift @a, @l; $m[0] = "" if @m && !defined $m[0]; unshift @m, @l; () });
        }
    } elsif ($op == 3 || $op == 4) {
        my $what = $op == 3 ? "pop" : "shift";
        my $want = $n ? ($op == 3 ? $m[-1] : $m[0]) : undef;
        my @r = run("$what of $n", must(fetch_dies($want)), sub { ($op == 3 ? pop @a : shift @a) });
        return if !@r || $broken;
        fail("$what: " . show($r[0]) . ", model " . show($want)) unless same($r[0], $want);
        $op == 3 ? pop @m : shift @m;
        # holes under a popped record stay: the top one as an empty record
        $m[-1] = "" if $op == 3 && @m && !defined $m[-1];
    } elsif ($op == 6) {
        my $off = index_arg();
        my $len = byte() % 6 - 2;
        my @l = map { val() } 1 .. byte() % 3;
        return if $filter_die && marked(@l) || $off < -$n;
        return unchecked("splice", sub { my @x = splice(@a, $off, $len, @l) }) if $holes;
        my @want = splice(@{[@m]}, $off, $len);
        return if fetch_dies(@want);
        my @got = run("splice($off, $len) of $n", 0, sub { splice(@a, $off, $len, @l) });
        return if $broken;
        fail("splice($off, $len) of $n removed " . join(",", map { show($_) } @got) . ", model "
             . join(",", map { show($_) } @want)) unless join("\0", @got) eq join("\0", @want) && @got == @want;
        splice(@m, $off, $len, @l);
    } elsif ($op == 7) {
        my ($len) = run("length", 0, sub { (scalar @a) });
        fail("length $len, model $n") if !$broken && $len != $n;
    } elsif ($op == 8) {
        my $t = byte() % ($n + 3);
        return if $t < $n && fetch_dies(@m[$t .. $n - 1]);
        return unchecked("length $n set to $t", sub { $#a = $t - 1 }) if $holes && $t < $n;
        run("length $n set to $t", 0, sub { $#a = $t - 1; () });
        if ($t < $n) { splice(@m, $t) }
        elsif ($t > $n) { push @m, undef while @m < $t - 1; push @m, "" }
    } elsif ($op == 9 || $op == 10) {
        my $i = index_arg();
        return if $i < -$n;
        my $how = (0, R_IAFTER, R_IBEFORE, R_NOOVERWRITE)[byte() % 4];
        my $k = $i;
        $cur = undef;
        my ($st) = run("put $how at $i of $n", must($vd), sub { ($db->put($k, $v, $how)) });
        return if !defined $st || $broken;
        my $j = $i < 0 ? $i + $n : $i;
        if ($how == R_IAFTER || $how == R_IBEFORE) {
            if ($j >= $n || !defined $m[$j]) {
                fail("put insert at $i of $n status $st") if $st == 0;
                return;
            }
            fail("put insert at $i of $n status $st") unless $st == 0;
            my $at = $how == R_IAFTER ? $j + 1 : $j;
            fail("put insert gives key $k, want $at") unless $k == $at;
            splice(@m, $at, 0, $v);
        } elsif ($how == R_NOOVERWRITE && $j < $n && defined $m[$j]) {
            fail("put R_NOOVERWRITE at $i of $n status $st") unless $st == 1;
        } else {
            fail("put at $i of $n status $st") unless $st == 0;
            push @m, undef while @m < $j;
            $m[$j] = $v;
        }
    } elsif ($op == 11) {
        my $i = index_arg();
        return if $i < -$n;
        my $j = $i < 0 ? $i + $n : $i;
        my $got = "keep";
        my $want = $m[$j];
        $cur = $from if $i >= 0;
        my ($st) = run("get $i of $n", must(fetch_dies($want)), sub { ($db->get($i, $got)) });
        return if !defined $st || $broken;
        fail("get $i of $n: status $st " . show($got) . ", model " . show($want))
            if defined $want ? $st != 0 || $got ne $want : $st == 0 || $got ne "keep";
    } elsif ($op == 12) {
        my $i = index_arg();
        return if $i < -$n;
        my $j = $i < 0 ? $i + $n : $i;
        $cur = undef;
        my ($st) = run("del $i of $n", 0, sub { ($db->del($i)) });
        return if !defined $st || $broken;
        fail("del $i of $n status $st") if defined $m[$j] ? $st != 0 : $st == 0;
        splice(@m, $j, 1) if defined $m[$j];
    } elsif ($op == 13) {
        run("walk", $walk_dies, \&check_walk);
    } elsif ($op == 14) {
        my $how = (R_CURSOR, R_FIRST, R_LAST, R_NEXT, R_PREV)[byte() % 5];
        my $k = $how == R_CURSOR ? index_arg() : 0;
        return if $k < -$n;
        my $gv = "";
        my ($st) = run("seq $how from $k of $n", $walk_dies, sub { ($db->seq($k, $gv, $how)) });
        return if !defined $st || $broken;
        my @real = grep { defined $m[$_] } 0 .. $#m;
        my $want;
        if ($how == R_CURSOR) { $want = $k < 0 ? $k + $n : $k; $want = undef unless defined $m[$want] }
        elsif ($how == R_FIRST) { $want = $real[0] }
        elsif ($how == R_LAST) { $want = $real[-1] }
        elsif (defined $from) { ($want) = $how == R_NEXT ? grep { $_ > $from } @real : reverse grep { $_ < $from } @real }
        else { $want = $st == 0 ? $k : undef }
        fail("seq $how: status $st key $k, want " . show($want))
            if (defined $want) != ($st == 0) || defined $want && ($k != $want || $gv ne $m[$want]);
        $cur = $k if $st == 0;
    } elsif ($op == 15 && defined $from) {
        my $w = byte() & 1;
        my $at = $from;
        my $k = 0;
        my ($st) = run("cursor op $w at $at of $n", must($w && $vd),
                       sub { $w ? ($db->put($k, $v, R_CURSOR)) : ($db->del($k, R_CURSOR)) });
        return if !defined $st || $broken;
        fail("cursor op $w at $at status $st") unless $st == 0;
        if ($w) { $m[$at] = $v } else { splice(@m, $at, 1) }
    } elsif ($op == 16 && byte() < 30) {
        $cur = undef;
        run("clear", $walk_dies, sub { @a = (); @m = (); () });
        resync();
    } else {
        flag_op(index_arg(), $v);
    }
    trim();
    $had_holes ||= holes();
}

sub fuzz_one {
    ($in) = @_;
    $pos = 0;
    return "" if length $in < 2;
    local $SIG{__WARN__} = sub { };
    my $setup = byte();
    my $extra = byte();
    $kind = ('HASH', 'BTREE', 'RECNO')[$setup % 3];
    my $file = $setup & 4;
    my $filters = ($setup >> 3) & 3;
    $key_filters = $filters && $kind ne 'RECNO';
    $cb_mode = ($setup >> 5) & 3;
    ($broken, $dead, $cur, $ops, $filter_die, $had_holes) = (0, 0, undef, 0, $filters >= 2, 0);
    %m = (); @m = ();
    $reverse = 0;
    $nl_stored = !$file || $extra & 1;
    my $path = "$dir/db";
    my $src = "$dir/src.txt";
    unlink $path, $src;
    spew($src, "") if $kind eq 'RECNO' && $file;

    my $info;
    my %shared;
    if ($kind eq 'HASH') {
        $info = DB_File::HASHINFO->new;
        if ($cb_mode == 1) { $info->{hash} = sub { unpack "%32C*", $_[0] } }
        elsif ($cb_mode == 2) { $info->{hash} = sub { die "boom\n" if $_[0] =~ /\x07/; length $_[0] } }
        elsif ($cb_mode == 3) { $info->{hash} = sub { if ($_[0] =~ /\x08/) { my $x = $h{a} } 7 } }
        $info->{bsize} = 512 if $extra & 2;
    } elsif ($kind eq 'BTREE') {
        $info = DB_File::BTREEINFO->new;
        if ($cb_mode == 1) { $info->{compare} = sub { $_[1] cmp $_[0] }; $reverse = 1 }
        elsif ($cb_mode == 2) { $info->{compare} = sub { die "boom\n" if "$_[0]$_[1]" =~ /\x07/; $_[0] cmp $_[1] } }
        elsif ($cb_mode == 3) {
            $info->{compare} = sub { if ("$_[0]$_[1]" =~ /\x08/) { my $x = $h{a} } $_[0] cmp $_[1] };
            $info->{prefix} = sub { die "boom\n" if "$_[0]$_[1]" =~ /\x07/;
                                    my $i = 0; $i++ while $i < length $_[0] && substr($_[0], $i, 1) eq substr($_[1], $i, 1);
                                    $i + 1 };
        }
        $info->{psize} = 512 if $extra & 2;
    } else {
        $info = DB_File::RECNOINFO->new;
        $info->{psize} = 512 if $extra & 2;
        $info->{bfname} = $path if $file && $extra & 4;
        $cb_mode = 0;
    }
    my $name = $kind eq 'RECNO' ? ($file ? $src : undef) : ($file ? $path : undef);
    if ($kind eq 'RECNO') {
        $db = tie(@a, 'DB_File', $name, O_RDWR|O_CREAT, 0644, $info);
    } else {
        $db = tie(%h, 'DB_File', $name, O_RDWR|O_CREAT, 0644, $info);
    }
    return "tie $kind: $DB_File::Error" unless $db;
    if ($filters == 1 || $filters == 3) {
        if ($kind ne 'RECNO') {
            $db->filter_store_key(sub { $_ = "K$_" });
            $db->filter_fetch_key(sub { s/^K// });
        }
        $db->filter_store_value(sub { $_ .= "V" });
        $db->filter_fetch_value(sub { s/V\z// });
    }
    if ($filters >= 2) {
        my ($sk, $fk) = $filters == 3 ? (sub { $_ = "K$_" }, sub { s/^K// }) : (sub { }, sub { });
        my ($sv, $fv) = $filters == 3 ? (sub { $_ .= "V" }, sub { s/V\z// }) : (sub { }, sub { });
        if ($kind ne 'RECNO') {
            $db->filter_store_key(sub { die "filter\n" if /\x07/; $sk->() });
            $db->filter_fetch_key(sub { die "filter\n" if /\x08/; $fk->() });
        }
        $db->filter_store_value(sub { die "filter\n" if /\x07/; $sv->() });
        $db->filter_fetch_value(sub { die "filter\n" if /\x08/; $fv->() });
    }

    my $r = eval {
        while (more()) {
            last if ++$ops > 200;
            $kind eq 'RECNO' ? recno_op() : hash_op();
        }
        run("walk", fetch_dies($kind eq 'RECNO' ? @m : (values %m, keys %m)), \&check_walk) unless $broken;
        "";
    };
    $r = $@ unless defined $r;
    my $fd_model = fetch_dies($kind eq 'RECNO' ? @m : (values %m, keys %m));
    undef $db;
    if ($kind eq 'RECNO') { untie @a } else { untie %h }
    return $r if $r ne "";
    # a callback that dies or recurses on a marked key would do so reading
    # it back
    return "" if $broken || !$file || $filters || ($cb_mode >= 2 && grep { /[\x07\x08]/ } keys %m);

    # what went to the file comes back
    if ($kind eq 'RECNO') {
        $nl_stored = 0;
        my @want = @m;
        $db = tie(@a, 'DB_File', $name, O_RDWR, 0644, $info) or return "reopen: $DB_File::Error";
        my @got = @a;
        undef $db; untie @a;
        return "" if grep { defined $_ && /\n/ } @want;
        # holes outlive the records above them, and go to the text file as
        # empty lines
        return "" if $had_holes;
        # a text file has no holes: they come back as empty lines
        @want = map { defined $_ ? $_ : "" } @want;
        @got = map { defined $_ ? $_ : "" } @got;
        return "reopened: " . @got . " records, model " . @want
            unless join("\0", map { show($_) } @got) eq join("\0", map { show($_) } @want) && @got == @want;
    } else {
        $db = tie(%h, 'DB_File', $name, O_RDWR, 0644, $info) or return "reopen: $DB_File::Error";
        my %got = %h;
        undef $db; untie %h;
        return "reopened: " . keys(%got) . " pairs, model " . keys(%m) unless keys %got == keys %m;
        for (keys %m) { return "reopened: " . show($_) . " differs" unless exists $got{$_} && $got{$_} eq $m{$_} }
    }
    "";
}
1;
)ZZ";

// libFuzzer calls this once per input, while the script's file-level variables outlive a call.
// fuzz_one therefore empties the model, resets the cursor and the state flags, and unlinks both
// database files before it ties anything. A new variable that carries state between operations
// needs the same reset, or a failure would depend on earlier inputs and could not be replayed from
// one input alone.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An operation reads at most ten bytes. The longest case is a clear whose chance byte says no:
    // opcode, key, value and chance byte on a hash, then six more in flag_op for a raw 32-bit
    // flag. With 200 operations and two setup bytes that makes 2002, so 2048 leaves room for the
    // longest sequence the script will play, and bytes beyond that would go unread. Raising the
    // operation limit or the bytes an operation takes calls for a new bound here.
    if (size > 2048)
        return 0;
    // fuzz_one returns an empty string when the run held together and otherwise the first mismatch
    // as text, such as "FAIL: length 3, model 4". A tie that cannot be made is reported the same
    // way. The name passed here must stay in step with the sub in the script, and FZ_SCRATCH must
    // be set when the script loads, because its first statements die without it.
    fz_embed_run(S_program, "main::fuzz_one", "fuzz_dbfile_ops", data, size, "fuzz-dbfile-ops");
    // The value is 0 whatever the script found, so a mismatch cannot be read from it.
    return 0;
}
