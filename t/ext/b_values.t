# B over values: the class of each value, the scalar, magic, glob, handle,
# array, hash and code accessors, and the roots of package B.
use B qw(svref_2object class sv_undef sv_yes sv_no);

sub obj { svref_2object($_[0]) }
sub show { my $o = shift; ref($o) eq "B::SPECIAL" ? "SPECIAL $$o" : ref($o) }

# classes by value type; the immortals are special whatever their type
my ($undef, $iv, $nv, $pv, $piv, $pnv) = (undef, 1, 1.5, "a", "2", "2.5");
{ no warnings; $piv + 0; $pnv + 0; }
format F =
.
my @classes = ([\$undef, "NULL"], [\$iv, "IV"], [\$nv, "NV"], [\$pv, "PV"], [\$piv, "PVIV"],
               [\$pnv, "PVNV"], [bless(\my $b, "K"), "PVMG"], [qr/x/, "REGEXP"],
               [\*STDOUT, "GV"], [\substr($pv, 0, 1), "PVLV"], [[], "AV"], [{}, "HV"],
               [sub {}, "CV"], [*F{FORMAT}, "FM"], [*STDOUT{IO}, "IO"], [\\1, "IV"]);
print join(" ", map { class(obj($_->[0])) eq $_->[1] ? "ok" : "not ok:" . class(obj($_->[0])) } @classes), "\n";
print join(" ", map { show($_) } sv_undef, sv_yes, sv_no, obj(\undef), obj(\!1), obj(\!0)), "\n";
print "special has no value methods: ", eval { sv_undef->REFCNT; 1 } ? "reached" : "croaks", "\n";

# B::SV
my $str = "ab";
my $o = obj(\$str);
print join(" ", $o->REFCNT, $o->FLAGS & B::SVf_POK, $o->SvTYPE, $o->POK, $o->ROK, obj(\\1)->ROK, obj([])->SvTYPE,
           obj({})->SvTYPE, obj(sub {})->SvTYPE, obj(\$1)->MAGICAL ? "magical" : "plain"), "\n";
my $ref = $o->object_2svref;
$$ref .= "c";
print "object_2svref: $str, count while held ", $o->REFCNT, "\n";
undef $ref;
print "released ", $o->REFCNT, "\n";

# B::IV, B::NV
my ($neg, $big) = (-1, 258);
print join(" ", obj(\$big)->IV, obj(\$big)->IVX, obj(\$neg)->UVX, obj(\$neg)->int_value, obj(\$big)->needs64bits,
           unpack("H*", obj(\$big)->packiv), unpack("H*", obj(\$neg)->packiv)), "\n";
my $uv = 4294967295;
print "uv ", obj(\$uv)->int_value, " ", obj(\$uv)->IVX, "\n";
print "rv ", show(obj(\\1)->RV), " ", show(obj(\[])->RV), " ", eval { obj(\1)->RV } ? "" : $@;
print "pv rv ", eval { obj(\"s")->RV } ? "" : $@;
my $n = 2.25;
print join(" ", obj(\$n)->NV, obj(\$n)->NVX, obj(\$pnv)->NV), "\n";
{
    my $num_str = "3.5";
    print "NV converts: ", B::NV::NV(obj(\$num_str)), "\n";
}

# B::PV
my ($nul, $utf, $num) = ("a\0b", "\x{263a}x", "s");
$num = 7;    # a string body holding only a number
print join(" ", length(obj(\$nul)->PVX), length(obj(\$nul)->PV), obj(\$nul)->CUR, obj(\$nul)->LEN >= 4 ? "len" : "short",
           utf8::is_utf8(obj(\$utf)->PV) ? "utf8" : "bytes", length(obj(\$utf)->PV),
           defined(obj(\$num)->PV) ? "defined" : "undef", length(obj(\$nul)->PVBM)), "\n";

# strings prepared for searching carry their table only from 3 bytes on
sub finder { index($_[0], "needle") + index($_[0], "ab") }
my @consts;
sub B::OP::consts { push @consts, $_[0]->sv if $_[0]->name eq "const" }
B::walkoptree(obj(\&finder)->ROOT, "consts");
for my $c (@consts) {
    my $bm = bless \(my $addr = $$c), "B::BM";
    printf "%s cur %d pvbm %d table %s rare %s previous %d useful %d\n", $c->PV, $c->CUR, length($c->PVBM),
        defined $bm->TABLE ? length $bm->TABLE : "undef", chr($bm->RARE), $bm->PREVIOUS, $bm->USEFUL;
}

# B::PVMG and B::MAGIC
package Tie; sub TIESCALAR { bless {} } sub TIEHASH { bless {} } sub FETCH { 1 } sub STORE {}
package main;
tie my $tied, "Tie";
my @mg = obj(\$tied)->MAGIC;
print "magic ", scalar(@mg), " ", join(",", map { $_->TYPE } @mg), " obj ", class($mg[0]->OBJ),
      " flags ", $mg[0]->FLAGS, " more ", defined $mg[-1]->MOREMAGIC ? "defined" : "undef",
      " stash ", obj(bless {}, "Pkg")->SvSTASH->NAME, " unblessed ", show(obj(\$tied)->SvSTASH), "\n";
print "no magic: ", scalar(my @none = obj(bless \my $plain, "K")->MAGIC), "\n";
{
    my $two = "x";
    tie $two, "Tie";
    pos($two) = 0;
    my @chain = obj(\$two)->MAGIC;
    print "chain ", join(",", map { $_->TYPE } @chain),
          " more ", ${$chain[0]->MOREMAGIC} == ${$chain[1]} ? "linked" : "broken", "\n";
}
tie my %th, "Tie";
my $eref = \$th{key};
my ($elem) = obj($eref)->MAGIC;
print "elem ", $elem->TYPE, " len ", $elem->LENGTH, " ptr ", class($elem->PTR), " ", B::PV::PVX($elem->PTR), "\n";
print "tied ptr ", defined $mg[0]->PTR ? "defined" : "undef", " private ", $mg[0]->PRIVATE, "\n";
for my $m (qw(REGEX precomp)) { eval { $mg[0]->$m }; print $@ }

# B::REGEXP
my $qr = qr/ab+c/i;
print "regexp ", obj($qr)->precomp, " ", obj($qr)->REGEX == ${obj($qr)} ? "self" : "other", " ",
      utf8::is_utf8(obj(qr/\x{263a}/)->precomp) ? "utf8" : "bytes", "\n";

# B::PVLV
my $target = "hello";
my $lv = obj(\substr($target, 1, 3));
print "lv ", $lv->TARGOFF, " ", $lv->TARGLEN, " ", $lv->TYPE, " ", ${$lv->TARG} == ${obj(\$target)} ? "target" : "other", "\n";

# B::GV
our @gl = (1); our %gl; our $gl = 1;
sub gl {}
my $gv = obj(\*gl);
print join(" ", $gv->NAME, $gv->SAFENAME, obj(\*{"main::\x17"})->SAFENAME, $gv->is_empty ? "empty" : "full",
           $gv->isGV_with_GP ? "gp" : "nogp", $gv->GP ? "gp" : 0, $gv->STASH->NAME, class($gv->SV), class($gv->AV),
           class($gv->HV), class($gv->CV), show($gv->IO), show($gv->FORM), $gv->EGV->NAME, $gv->CVGEN,
           $gv->LINE > 0 ? "line" : 0, $gv->FILE eq __FILE__ ? "file" : $gv->FILE, $gv->FILEGV->NAME eq "_<" . __FILE__ ? "filegv" : $gv->FILEGV->NAME,
           $gv->GvREFCNT, $gv->GvFLAGS & 0xff), "\n";
print "io of STDOUT ", class(obj(\*STDOUT)->IO), ", form ", class(obj(\*F)->FORM), "\n";

# B::IO
my $in = obj(\*STDIN)->IO;
my $err = obj(\*STDERR)->IO;
print join(" ", map { $in->IsSTD($_) ? 1 : 0 } qw(stdin stdout stderr)), " ",
      join(" ", map { $err->IsSTD($_) ? 1 : 0 } qw(stdin stdout stderr)), "\n";
eval { $in->IsSTD("STDIN") };
print $@;
open my $fh, "<", __FILE__ or die;
<$fh> for 1 .. 3;
my $io = obj($fh)->IO;
print join(" ", $io->LINES, $io->PAGE, $io->PAGE_LEN, $io->LINES_LEFT, defined $io->TOP_NAME ? $io->TOP_NAME : "undef",
           show($io->TOP_GV), defined $io->FMT_NAME ? $io->FMT_NAME : "undef", show($io->FMT_GV),
           defined $io->BOTTOM_NAME ? "defined" : "undef", show($io->BOTTOM_GV), $io->IoTYPE, $io->IoFLAGS =~ /^\d+$/ ? "flags" : "none"), "\n";
print "FM lines ", obj(*F{FORMAT})->LINES, "\n";

# B::AV
my @holes = (1);
$holes[2] = 3;
my $av = obj(\@holes);
print join(" ", $av->FILL, $av->MAX >= 2 ? "max" : "small", map({ show($_) } $av->ARRAY),
           map({ show($av->ARRAYelt($_)) } -1, 0, 1, 3)), "\n";
print "empty ", obj([])->FILL, " ", scalar(my @e = obj([])->ARRAY), " ", show(obj([])->ARRAYelt(0)), "\n";
package Len; sub TIEARRAY { bless [] } sub FETCHSIZE { 5 } sub FETCH { 1 } package main;
tie my @tied, "Len";
my $tav = obj(\@tied);
print "tied fill ", $tav->FILL, ": ", join(" ", map { show($_) } $tav->ARRAY), ", elt ", show($tav->ARRAYelt(4)), "\n";

# B::HV
my %h = (a => 1, b => [2]);
my $hv = obj(\%h);
my @pairs = $hv->ARRAY;
my %back = @pairs;
print join(" ", $hv->KEYS, scalar(@pairs), join(",", sort keys %back), class($back{b}), $hv->RITER, $hv->FILL > 0 ? "fill" : 0,
           $hv->MAX >= 1 ? "max" : 0, defined $hv->NAME ? "named" : "undef", obj(\%main::)->NAME, obj(\%B::)->NAME), "\n";
print "empty ", scalar(my @eh = obj({})->ARRAY), " ", obj({})->KEYS, "\n";
{
    my %u = ("\x{263a}" => 1);
    my ($k) = obj(\%u)->ARRAY;
    print "utf8 key ", utf8::is_utf8($k) ? "utf8" : "bytes", " ", length $k, "\n";
    my %it = (x => 1, y => 2);
    my ($first) = each %it;
    print "riter ", obj(\%it)->RITER >= 0 ? "set" : "unset";
    obj(\%it)->ARRAY;
    my ($again) = each %it;
    print ", iteration restarts: ", $again eq $first ? "yes" : "no", "\n";
}
{
    require Hash::Util;
    my %r = (a => 1, b => 2, c => 3);
    Hash::Util::lock_ref_keys(\%r);
    delete $r{b};
    my $rh = obj(\%r);
    print "restricted ", $rh->KEYS, " ", scalar(my @p = $rh->ARRAY), "\n";
}

# B::CV
use constant PI => 3;
sub plain { my $v = shift; return plain($v - 1) + obj(\&plain)->DEPTH if $v; 0 }
my $cv = obj(\&plain);
my $const = obj(\&PI);
my $xs = obj(\&B::cstring);
print join(" ", $cv->CONST, $const->CONST, class($const->XSUBANY), ${$const->XSUBANY->object_2svref},
           show($cv->const_sv), class($const->const_sv), $cv->XSUBANY, $xs->XSUB ? "xsub" : 0, $cv->XSUB,
           class($xs->START), ${$xs->START}, class($xs->ROOT), $cv->START->name, $cv->ROOT->name), "\n";
print join(" ", $cv->CvFLAGS & B::CVf_ISXSUB, $xs->CvFLAGS & B::CVf_ISXSUB ? "isxs" : 0, $cv->STASH->NAME,
           $cv->GV->NAME, $cv->FILE eq __FILE__ ? "file" : $cv->FILE, $cv->DEPTH, plain(2), class($cv->PADLIST),
           class($cv->OUTSIDE), $cv->OUTSIDE_SEQ =~ /^\d+$/ ? "seq" : 0, obj(sub {})->CvFLAGS & B::CVf_ANON ? "anon" : 0), "\n";
{
    my $outer = 1;
    my $inner = sub { $outer };
    my ($names) = obj($inner)->PADLIST->ARRAY;
    my ($name) = grep { $_->isa("B::PV") && defined $_->PV && $_->PV eq '$outer' } $names->ARRAY;
    print "pad name ", $name->PV, " ", $name->COP_SEQ_RANGE_LOW =~ /^\d+$/ && $name->PARENT_PAD_INDEX =~ /^\d+$/ ? "numbers" : "not", "\n";
}

# roots
INIT { our $init = 1 }
END { }
print join(" ", class(B::main_cv), class(B::main_root), class(B::main_start), B::inc_gv->NAME, B::curstash->NAME,
           B::defstash->NAME, class(B::comppadlist), class(B::init_av), scalar(my @i = B::init_av->ARRAY), class(B::end_av),
           show(B::check_av), show(B::unitcheck_av), show(B::begin_av), show(B::warnhook), show(B::formfeed)), "\n";
print join(" ", B::amagic_generation =~ /^-?\d+$/ ? "amagic" : 0, B::sub_generation =~ /^\d+$/ ? "subgen" : 0, B::dowarn,
           B::address($str) == B::address($str) ? "address" : 0, B::cast_I32(4294967295), B::cast_I32(-5),
           scalar(my @t = B::threadsv_names)), "\n";
{
    local $SIG{__DIE__} = sub { 1 };
    print "diehook ", class(B::diehook), "\n";
}

# objects whose body lacks a field the class tree reaches give the empty
# answer instead of reading outside the body
my ($prepared) = grep { $_->CUR >= 3 } @consts;
print "prepared string as glob: ", join(" ", class($prepared), defined $prepared->NAME ? "name" : "undef",
      $prepared->is_empty ? "empty" : "full", $prepared->GP, $prepared->isGV_with_GP ? 1 : 0, show($prepared->SV),
      show($prepared->STASH), show($prepared->IO), show($prepared->FILEGV), defined $prepared->FILE ? "file" : "undef",
      $prepared->GvREFCNT, $prepared->PVX), "\n";
my @keep = (1, 2, 3);
my %keep = (k => 1);
sub proto ($$) {}
print "no number word: ", join(" ", obj(\@keep)->NVX, obj(\%keep)->COP_SEQ_RANGE_LOW, obj(\@keep)->PARENT_FAKELEX_FLAGS,
      obj(\&proto)->NVX, obj(qr/x/)->NVX, obj(*STDOUT{IO})->NV), "\n";
print "no conversion: ", join(" ", obj(\@keep)->IV, obj(\%keep)->NV, obj(qr/x/)->IV, obj(\*STDOUT)->IV), "; still @keep $keep{k}\n";
print "no string slot: ", join(" ", map { defined $_ ? $_ : "undef" } obj(\@keep)->PVX, obj(\%keep)->PVX,
      obj(\*STDOUT)->PVX, obj(\@keep)->PV, obj(\&proto)->PVX, length(obj(\@keep)->PVBM // "")), "\n";
