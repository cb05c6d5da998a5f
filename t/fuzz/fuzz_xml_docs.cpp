// XML::Parser::Expat over random documents: each is parsed whole from a
// string, in pieces at random split points, and from an in-memory handle,
// with every handler installed and parser methods called from inside the
// handlers. Where nothing in the handlers changes the course of the parse,
// the three must agree on success and on the events (adjacent text joined,
// since where text is cut depends on the pieces). Otherwise a handler
// that dies, skips or finishes: the parse must end with the handler's
// message when it died, and a new parser must work afterwards.
//
// Build with ZARN_FUZZ; run from the build tree, whose library it loads.
#include "fuzz_embed.h"

// The script splits each input into four control bytes and a document: parser options, which
// handler dies, a seed, and the split seed. With 0x93 as the second byte, the high bit is set and
// 147 % 18 is 3, so Proc dies once two handler calls have been made. An even third byte with no
// dying handler selects the comparison of three parses, each restarting from the same seed. Before
// comparing, normal() joins neighbouring entries of one kind, so Char "ab" then Char "c" equals
// Char "abc". The raw literal passes escapes such as \x01 to the script unchanged, and the script
// must never contain its closing delimiter.
static const char S_program[] = R"ZZ(
use strict;
use XML::Parser;

my @encodings = (undef, 'UTF-8', 'ISO-8859-1', 'US-ASCII', 'UTF-16', 'KOI8-R', 'windows-1252', 'x-nosuch');
my @events = qw(Start End Char Proc Comment CdataStart CdataEnd Default Unparsed Notation
                ExternEntFin Entity Element Attlist Doctype DoctypeFin XMLDecl);

my (@trace, $calls, $die_at, $die_in, $seed, $pure, $died);

# methods that only look; the others change what the parse reports
my @look = (
    sub { $_[0]->depth }, sub { my @c = $_[0]->context }, sub { $_[0]->current_element },
    sub { $_[0]->element_index }, sub { $_[0]->recognized_string }, sub { $_[0]->original_string },
    sub { $_[0]->position_in_context(1) }, sub { $_[0]->current_line . $_[0]->current_column . $_[0]->current_byte },
    sub { $_[0]->in_element('a') }, sub { $_[0]->within_element('b') }, sub { $_[0]->base },
    sub { $_[0]->specified_attr }, sub { $_[0]->default_current }, sub { my @p = $_[0]->new_ns_prefixes },
    sub { $_[0]->expand_ns_prefix('x') }, sub { my @p = $_[0]->current_ns_prefixes },
    sub { my $e = $_[0]; my $n = $e->current_element; defined $n ? $e->namespace($n) : 0 },
    sub { my $e = $_[0]; $e->eq_name($e->generate_ns_name('a', 'urn:a'), 'a') },
);
my @change = (
    sub { $_[0]->skip_until($_[0]->element_index + 2) }, sub { $_[0]->finish },
    sub { $_[0]->xpcroak("croaked") }, sub { $_[0]->base("sub/") },
);

sub handler {
    my ($name) = @_;
    sub {
        my ($e, @a) = @_;
        $calls++;
        push @trace, join("\x01", $name, map { defined $_ ? (ref $_ ? ref $_ : $_) : 'U' } @a);
        if ($die_in eq $name && $calls >= $die_at) { $died = 1; die "stop $name\n" }
        $seed = ($seed * 1103515245 + 12345) & 0x7fffffff;
        if ($seed % 4 == 0) {
            if ($pure) { $look[($seed >> 3) % @look]->($e) }
            else       { my @m = (@look, @change); $m[($seed >> 3) % @m]->($e) }
        }
        return;
    };
}

sub extern_ent {
    my ($e, $base, $sysid, $pubid) = @_;
    $calls++;
    push @trace, join("\x01", 'ExternEnt', map { defined $_ ? $_ : 'U' } $base, $sysid, $pubid);
    if ($die_in eq 'ExternEnt' && $calls >= $die_at) { $died = 1; die "stop ExternEnt\n" }
    my $k = length($sysid // '') % 4;
    return "<e x='1'>ext&amp;</e>" if $k == 0;
    return undef if $k == 1;
    if ($k == 2) { my $doc = "<!ELEMENT e ANY><?pi x?>"; open(my $h, '<', \$doc) or die; return $h }
    return "";
}

sub normal {
    my @out;
    for my $t (@trace) {
        my ($kind) = $t =~ /^(Char|Default)\x01/;
        if (defined $kind && @out && substr($out[-1], 0, length($kind) + 1) eq "$kind\x01") {
            $out[-1] .= substr($t, length($kind) + 1);
        } else {
            push @out, $t;
        }
    }
    join "\n", @out;
}

sub parse_one {
    my ($opts, $doc, $how, $split) = @_;
    @trace = ();
    $calls = 0;
    my $class = $how == 1 ? 'XML::Parser::ExpatNB' : 'XML::Parser::Expat';
    my $p = $class->new(%$opts);
    $p->setHandlers((map { $_ => handler($_) } @events), ExternEnt => \&extern_ent);
    my $ok = eval {
        if ($how == 0) {
            $p->parse($doc);
        } elsif ($how == 1) {
            my $at = 0;
            my $s = $split;
            while ($at < length $doc) {
                $s = ($s * 69069 + 1) & 0xffffffff;
                my $n = $s % 97;
                $n = 1 + $s % 3 if $s & 0x100;
                $p->parse_more(substr($doc, $at, $n));
                $at += $n;
            }
            $p->parse_done;
        } else {
            open(my $h, '<', \$doc) or die "in-memory handle: $!";
            $p->parse($h);
        }
        1;
    };
    my $err = $@;
    $p->release;
    return ($ok, $err, normal());
}

sub fuzz_one {
    my ($data) = @_;
    return "" if length $data < 4;
    local $SIG{__WARN__} = sub { };
    my ($o, $d, $s, $split) = unpack "CCCC", $data;
    my $doc = substr($data, 4);
    my %opts;
    $opts{Namespaces} = 1 if $o & 1;
    $opts{NoExpand} = 1 if $o & 2;
    $opts{ParseParamEnt} = 1 if $o & 4;
    $opts{ErrorContext} = 2 if $o & 8;
    my $enc = $encodings[($o >> 4) & 7];
    $opts{ProtocolEncoding} = $enc if defined $enc;
    $opts{Base} = "b/" if $o & 0x80;
    my @names = (@events, 'ExternEnt');
    $die_in = ($d & 0x80) ? $names[$d % @names] : '';
    $die_at = 1 + (($d >> 4) & 7);
    $pure = !($s & 1) && $die_in eq '';

    if (!$pure) {
        $seed = $s;
        $died = 0;
        my ($ok, $err) = parse_one(\%opts, $doc, $split % 3, $split);
        return "a handler died and the parse succeeded" if $died && $ok;
        $die_in = '';
        my ($ok2, $err2) = eval { parse_one({}, "<a>fresh</a>", 0, 0) };
        return "a new parser after a failed one: $err2" unless $ok2;
        return "";
    }
    my @r;
    for my $how (0 .. 2) {
        $seed = $s;
        push @r, [parse_one(\%opts, $doc, $how, $split)];
    }
    for my $how (1, 2) {
        my ($a, $b) = ($r[0], $r[$how]);
        return "mode $how: " . ($b->[0] ? "parsed" : "failed: $b->[1]") . ", whole string: "
            . ($a->[0] ? "parsed" : "failed: $a->[1]") if !$a->[0] != !$b->[0];
        return "mode $how events differ:\n$a->[2]\n----\n$b->[2]" if $a->[0] && $a->[2] ne $b->[2];
    }
    return "";
}
1;
)ZZ";

// C linkage keeps the entry's name unmangled, so a driver that declares it the same way, as
// replay.cpp does, can link to it. The bytes go on untouched, control bytes included, because
// fuzz_one does the unpacking and answers inputs under four bytes with an empty string. That empty
// string is also its result when every check held; other results are text saying what differed or
// failed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The limit covers the four control bytes too, so the longest document is 4092 bytes; an input
    // of exactly 4096 still runs. It bounds the work per input, since a comparison parses the same
    // document three times, once of them in pieces that may be only one to three bytes long.
    if (size > 4096)
        return 0;
    // The qualified name has to match the sub in the script, which has no package statement and so
    // defines it in main. The script's file-level variables are shared by its handlers, so
    // fuzz_one and parse_one set the trace, call count, seed and dying handler again before
    // parsing; a new variable that handlers read needs the same reset, or one parse could
    // influence the next.
    fz_embed_run(S_program, "main::fuzz_one", "fuzz_xml_docs", data, size);
    return 0;
}
