# B over op trees: the class of each op, the op accessors, the walk and
# the execution-order listing.
use B qw(svref_2object class main_root main_start walkoptree opnumber walkoptree_slow walkoptree_exec
         @optype @specialsv_name);

sub ops_of {
    my ($code) = @_;
    my @ops;
    local *B::OP::collect = sub { push @ops, $_[0] };
    walkoptree(svref_2object($code)->ROOT, "collect");
    return @ops;
}
sub shape { join " ", map { $_->name . ":" . class($_) } @_ }
sub first_named { my $name = shift; (grep { $_->name eq $name } @_)[0] }

our @g;
my ($s, $x, @lex);

# class rules
my @classes = (
    ["sassign backwards", sub { $x ||= 1 }, qr/orassign:LOGOP padsv:OP sassign:UNOP const:SVOP/],
    ["sassign", sub { $x = 1 }, qr/sassign:BINOP/],
    ["aelemfast lexical", sub { $lex[0] }, qr/aelemfast:OP/],
    ["aelemfast global", sub { $g[1] }, qr/aelemfast:SVOP/],
    ["trans utf8", sub { $s =~ tr/a/\x{100}/ }, qr/trans:SVOP/],
    ["trans bytes", sub { $s =~ tr/a/b/ }, qr/trans:PVOP/],
    ["last plain", sub { last }, qr/last:OP/],
    ["next label", sub { next L }, qr/next:PVOP/],
    ["goto sub", sub { goto &foo }, qr/goto:UNOP/],
    ["filetest", sub { -e "x"; -e _ }, qr/ftis:UNOP const:SVOP nextstate:COP ftis:SVOP/],
    ["pattern", sub { split /,/, $s; s/a/$x/ }, qr/pushre:PMOP .* subst:PMOP/],
    ["loop", sub { for (1) {} }, qr/leaveloop:BINOP enteriter:LOOP/],
    ["cop", sub { 1 }, qr/^leavesub:UNOP lineseq:LISTOP nextstate:COP/],
);
for my $c (@classes) {
    my ($name, $code, $want) = @$c;
    my $got = shape(ops_of($code));
    print $got =~ $want ? "ok" : "not ok", " class $name", ($got =~ $want ? "" : ": $got"), "\n";
}

# a nulled op is a UNOP exactly when it kept its kids
my %null;
for my $c (@classes) {
    for my $o (grep { $_->type == 0 } ops_of($c->[1])) {
        $null{($o->flags & B::OPf_KIDS ? "kids" : "none") . " " . class($o)}++;
    }
}
print join(", ", sort keys %null), "\n";

# op accessors
my @ops = ops_of(sub { print 1, 2; $g[0] });
my $ns = first_named("nextstate", @ops);
print join(" ", $ns->name, $ns->ppaddr, $ns->desc, $ns->type == opnumber("nextstate") ? "type" : "no type",
           $ns->size, ref($ns->sibling)), "\n";
my $print = first_named("print", @ops);
print "children ", $print->children, ", last child sibling ", ref($print->last->sibling), " ${$print->last->sibling}\n";
my ($exav) = grep { $_->type == 0 && $_->targ == opnumber("rv2av") } @ops;
print "nulled rv2av: name ", $exav->name, " type ", $exav->type, " targ ", B::ppname($exav->targ), "\n";
my $leave = $ops[0];
print "leavesub next ", ref($leave->next), " ", ${$leave->next}, ", flags ", $leave->flags & B::OPf_KIDS, "\n";

# patterns
@ops = ops_of(sub { split /,/, $s; s/(a)/$1/; ?once?; /$x/; /ab+c/xi; s/a/b/ });
my @pm = grep { class($_) eq "PMOP" } @ops;
for my $pm (@pm) {
    my $rr = $pm->pmreplroot;
    my $st = $pm->pmstash;
    printf "%s: replroot %s(%s) stash %s precomp %s reflags %s\n", $pm->name,
        ref($rr), ($$rr ? "set" : 0), ref($st) eq "B::SPECIAL" ? "SPECIAL $$st" : $st->NAME,
        defined $pm->precomp ? $pm->precomp : "undef",
        defined $pm->reflags ? (($pm->reflags & (B::RXf_PMf_FOLD | B::RXf_PMf_EXTENDED)) ? "fold,x" : "plain") : "undef";
}
my $subst = first_named("subst", @ops);
print "subst replroot ", $subst->pmreplroot->name, ", replstart ", ref($subst->pmreplstart), "\n";

# translation tables: 256 entries, more when complemented without delete
@ops = ops_of(sub { $s =~ tr/a/b/; $s =~ tr/a//c; $s =~ tr/a-c/xy/c; $s =~ tr/a//cd; next LBL });
print join(" ", map { length($_->pv) } grep { class($_) eq "PVOP" } @ops), "\n";

# loops
my $loop = first_named("enteriter", ops_of(sub { for my $i (1) { next } }));
print join(" ", map { $loop->$_->name } qw(redoop nextop lastop)), "\n";

# statements
sub lines {
    L1: $x = 1;
    $x = 2;
}
my @cops = grep { class($_) eq "COP" } ops_of(\&lines);
for my $c (@cops) {
    printf "cop %s line %d file %s stash %s/%s seq %s arybase %d hints %s\n",
        defined $c->label ? $c->label : "undef", $c->line - __LINE__, $c->file eq __FILE__ ? "this" : $c->file,
        $c->stashpv, $c->stash->NAME, $c->cop_seq > 0 ? "set" : 0, $c->arybase,
        $c->hints & 0x10;
}
{
    no warnings;
    my ($c) = grep { class($_) eq "COP" } ops_of(sub { $[ = 1; 1 });
    my ($d) = grep { class($_) eq "COP" } reverse ops_of(sub { $[ = 1; 1 });
    print "arybase ", $c->arybase, " ", $d->arybase, " hint ", $d->hints & 0x10, "\n";
}

# warnings masks, layer hints and hints chains of statements
sub cop_of { (grep { class($_) eq "COP" } ops_of($_[0]))[0] }
for my $c (cop_of(sub { 1 }), cop_of(sub { use warnings; 1 }), cop_of(sub { no warnings; 1 })) {
    my $w = $c->warnings;
    print ref($w), " ", $$w, "\n";
}
{
    my $w = cop_of(sub { use warnings "void"; 1 })->warnings;
    my $mask = $w->PV;
    print ref($w), " ", length($mask), " ", unpack("H*", $mask), "\n";
    my $copy = $w;
    undef $w;
    print "kept ", unpack("H*", $copy->PV), "\n";
}
for my $c (cop_of(sub { 1 }), cop_of(sub { use open OUT => ":crlf"; 1 }),
           cop_of(sub { use open IN => ":raw", OUT => ":crlf"; 1 })) {
    my $io = $c->io;
    print ref($io), " ", ref($io) eq "B::PV" ? unpack("H*", $io->PV) : $$io, "\n";
}
{
    my $h = cop_of(sub { BEGIN { $^H{myhint} = "v" } 1 })->hints_hash;
    my ($h1, $h2) = ($h->HASH, $h->HASH);
    print ref($h), " ", $h1 == $h2 ? "same" : "distinct", " ", join(",", %$h1), " ", join(",", %$h2), "\n";
    $h1->{changed} = 1;
    print "fresh: ", join(",", sort keys %{$h->HASH}), "\n";
    my $empty = cop_of(sub { 1 })->hints_hash;
    print "empty ${$empty} ", scalar(keys %{$empty->HASH}), "\n";
}

# the walk: pre-order, kids in sibling order, then a substitution's replacement
my @order;
sub B::OP::order { push @order, $_[0]->name }
walkoptree(svref_2object(sub { $x = $s . "a"; s/x/$x . "y"/e })->ROOT, "order");
print "@order\n";

# objects kept by the visiting method stay valid after the walk
my @kept;
sub B::OP::keep { push @kept, $_[0] }
walkoptree(svref_2object(sub { $x + 1 })->ROOT, "keep");
print join(" ", map { $_->name } @kept), "\n";

# a die inside the method leaves the walk
my $n = 0;
sub B::OP::fail { die "stop at $n\n" if ++$n == 3 }
eval { walkoptree(main_root(), "fail") };
print "died: $@";

# execution order with the branches first
sub listing { join " ", map { $_->name } svref_2object($_[0])->START->oplist }
my $cond = sub { my $v = shift; if ($v) { print "a" } else { print "b" } };
print listing($cond), "\n";
print "again: [", listing($cond), "]\n";
print "opt ", svref_2object($cond)->START->opt, "\n";
print listing(sub { for my $i (1) { next if $i; print } }), "\n";
print listing(sub { my @a = sort { lc($a) cmp lc($b) } @_; s/x/$1/e }), "\n";
print listing(sub { $x && $s || 1 }), "\n";

# the walks written in the language: the same ops with their depth, and
# execution order with each op once
{
    my $code = sub { $x = $s ? 1 : 2; for (1) { $x++ } };
    my $root = svref_2object($code)->ROOT;
    my (@fast, @slow, @exec);
    local *B::OP::fast = sub { push @fast, $_[0]->name };
    local *B::OP::slow = sub { push @slow, "$_[1]:" . $_[0]->name };
    local *B::OP::exec = sub { push @exec, $_[0]->name };
    walkoptree($root, "fast");
    walkoptree_slow($root, "slow");
    print "slow walk ", join(",", map { (split /:/)[1] } @slow) eq join(",", @fast) ? "same ops" : "differs",
          ": @slow[0 .. 3]\n";
    walkoptree_exec(svref_2object($code)->START, "exec");
    print "exec order: @exec\n";
}
print "optype $optype[0] $optype[-1] ", scalar(@optype), "; special $specialsv_name[1] ", scalar(@specialsv_name), "\n";
print eval "use B qw(nosuch); 1" ? "imported" : $@;
print eval "use B qw(SVf_ROK &cstring); SVf_ROK() . cstring(1)", " ", scalar(grep { $_ eq "cstring" } @B::EXPORT_OK), "\n";

# the debug flag is switched on for good and is called before each visit
my @dbg;
sub B::OP::walkoptree_debug { push @dbg, "d:" . $_[0]->name }
sub B::OP::visit { push @dbg, "v:" . $_[0]->name }
print "debug was ", B::walkoptree_debug(), B::walkoptree_debug(0), B::walkoptree_debug(1), B::walkoptree_debug(0), "\n";
walkoptree(svref_2object(sub { 1 })->ROOT, "visit");
print "@dbg\n";
