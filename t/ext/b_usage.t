# Every native of B checks its argument count first: a wrong count gets
# the usage message with the parameter list, whatever the arguments are.
use B;

my %natives = (
    "" => [qw(init_av check_av unitcheck_av begin_av end_av inc_gv main_cv main_root main_start
              amagic_generation sub_generation comppadlist sv_undef sv_yes sv_no curstash defstash
              dowarn formfeed warnhook diehook minus_c save_BEGINs threadsv_names)],
    "opsv, method" => ["walkoptree"],
    "sv" => [qw(address svref_2object hash cstring zarnstring cchar),
             map({ "SV::$_" } qw(REFCNT FLAGS SvTYPE POK ROK MAGICAL object_2svref)),
             map({ "IV::$_" } qw(IV IVX UVX needs64bits packiv RV)),
             map({ "NV::$_" } qw(NV NVX COP_SEQ_RANGE_LOW COP_SEQ_RANGE_HIGH PARENT_PAD_INDEX PARENT_FAKELEX_FLAGS)),
             map({ "PV::$_" } qw(PVX PV PVBM LEN CUR RV)),
             map({ "PVMG::$_" } qw(MAGIC SvSTASH)),
             map({ "REGEXP::$_" } qw(REGEX precomp)),
             map({ "PVLV::$_" } qw(TARGOFF TARGLEN TYPE TARG)),
             map({ "BM::$_" } qw(USEFUL PREVIOUS RARE TABLE))],
    "name" => ["opnumber"],
    "opnum" => ["ppname"],
    "i" => ["cast_I32"],
    "o" => [map({ "OP::$_" } qw(size next sibling name ppaddr desc targ type opt flags private spare oplist)),
            "UNOP::first", "BINOP::last", "LOGOP::other", "LISTOP::children",
            map({ "PMOP::$_" } qw(pmreplroot pmreplstart pmstash pmflags precomp reflags)),
            "SVOP::sv", "SVOP::gv", "PADOP::padix", "PADOP::sv", "PADOP::gv", "PVOP::pv",
            map({ "LOOP::$_" } qw(redoop nextop lastop)),
            map({ "COP::$_" } qw(label stashpv stash file filegv cop_seq arybase line warnings io hints_hash hints))],
    "mg" => [map { "MAGIC::$_" } qw(MOREMAGIC PRIVATE TYPE FLAGS OBJ REGEX precomp LENGTH PTR)],
    "gv" => [map { "GV::$_" } qw(NAME is_empty isGV_with_GP GP STASH SV IO FORM AV HV EGV CV CVGEN LINE FILE
                                 FILEGV GvREFCNT GvFLAGS)],
    "io" => [map { "IO::$_" } qw(LINES PAGE PAGE_LEN LINES_LEFT TOP_NAME TOP_GV FMT_NAME FMT_GV BOTTOM_NAME
                                 BOTTOM_GV IoTYPE IoFLAGS)],
    "io, name" => ["IO::IsSTD"],
    "av" => [map { "AV::$_" } qw(FILL MAX ARRAY)],
    "av, idx" => ["AV::ARRAYelt"],
    "form" => ["FM::LINES"],
    "cv" => [map { "CV::$_" } qw(CONST STASH START ROOT GV FILE DEPTH PADLIST OUTSIDE OUTSIDE_SEQ XSUB XSUBANY
                                 CvFLAGS const_sv)],
    "hv" => [map { "HV::$_" } qw(FILL MAX KEYS RITER NAME ARRAY)],
    "he" => [map { "HE::$_" } qw(VAL HASH SVKEY_force)],
    "h" => ["RHE::HASH"],
);

my ($count, $bad) = (0, 0);
for my $params (sort keys %natives) {
    my $n = $params eq "" ? 0 : split /, /, $params;
    for my $name (@{ $natives{$params} }) {
        my $full = "B::$name";
        no strict 'refs';
        # one argument too many, and one too few where there is one
        my @counts = ($n + 1, $n ? $n - 1 : ());
        for my $c (@counts) {
            my @args = (\1) x $c;
            eval { &$full(@args) };
            my $want = "Usage: $full($params) at ";
            if (index($@, $want) != 0) {
                print "not ok $full with $c: $@";
                $bad++;
            }
        }
        $count++;
    }
}
print "$count natives checked, $bad wrong\n";

# any count: the previous flag (switching it on is for good, so last)
print "walkoptree_debug: ", B::walkoptree_debug(), B::walkoptree_debug(0, 1, 2), "\n";
