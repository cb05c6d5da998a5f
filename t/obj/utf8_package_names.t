# A package named outside ASCII under "use utf8": every value made from
# the package's name is the same character string as the literal name.
use utf8;
use mro;
binmode STDOUT, ':utf8';
package Wörter;
sub new  { bless {}, shift }
sub here { __PACKAGE__ }
sub who  { (caller(0))[3] }
sub from { scalar caller }
sub up   { Wörter::from() }
package Ünter;
our @ISA = ('Wörter');
package main;
require Scalar::Util;

my $o = Wörter->new;
my $k = Ünter->new;
my $glob = "" . *{"Wörter::new"};
my ($str) = "$o" =~ /^(.*)=HASH\(0x[0-9a-f]+\)$/;
my ($fmt) = sprintf("%s", $k) =~ /^(.*)=HASH/;
my $miss = eval { $o->nope; 1 } ? "" : $@;
my $class_miss = eval { Nirgendwö->nope; 1 } ? "" : $@;
my $version_miss = eval { Wörter->VERSION(2); 1 } ? "" : $@;

# name, value, the string it must equal
my @cases = (
    ["__PACKAGE__",            Wörter::here(),                      "Wörter"],
    ["ref of a blessed hash",  ref(bless {}, 'Wörter'),             "Wörter"],
    ["ref of an object",       ref($o),                             "Wörter"],
    ["ref through a subclass", ref($k),                             "Ünter"],
    ["blessed",                Scalar::Util::blessed($o),           "Wörter"],
    ["caller's package",       Wörter::up(),                        "Wörter"],
    ["caller's sub name",      Wörter::who(),                       "Wörter::who"],
    ["glob as a string",       $glob,                               "*Wörter::new"],
    ["reference as a string",  $str,                                "Wörter"],
    ["sprintf of an object",   $fmt,                                "Ünter"],
    ["linear isa",             join(",", @{mro::get_linear_isa('Ünter')}), "Ünter,Wörter"],
    ["method not found",       $miss =~ /^(.*?) at /,
        'Can\'t locate object method "nope" via package "Wörter"'],
    ["class not loaded",       $class_miss =~ /^(.*?) at /,
        'Can\'t locate object method "nope" via package "Nirgendwö" (perhaps you forgot to load "Nirgendwö"?)'],
    ["version check",          $version_miss =~ /^(.*?) at /,
        'Wörter does not define $Wörter::VERSION--version check failed'],
);
for my $c (@cases) {
    my ($name, $got, $want) = @$c;
    printf "%-24s %s len %d %s\n", $name, $got, length($got),
        $got eq $want && length($got) == length($want) ? "ok" : "NOT ok (want $want)";
}

# every spelling reaches the one stash
no strict 'refs';
print join(" ", Wörter::->here, "Wörter"->here, Wörter->here, $o->here, $k->here), "\n";
print \%Wörter:: == \%{"Wörter::"} && \%Wörter:: == \%{"main::Wörter::"}
    ? "one stash\n" : "two stashes\n";
print $k->isa('Wörter') && Ünter->isa('Wörter') && $k->DOES('Wörter') && Ünter->can('here')
    ? "inherits\n" : "does not inherit\n";

# a name with the Latin-1 byte for the same letter is another package
*{"W\xf6rter::here"} = sub { "latin-1" };
my $l = bless {}, "W\xf6rter";
print join(" ", "W\xf6rter"->here, $l->here, Wörter->here), "\n";
print \%{"W\xf6rter::"} != \%Wörter:: ? "distinct\n" : "same\n";
print length(ref $l), " ", (ref($l) eq "W\xf6rter" ? "ok" : "NOT ok"), "\n";

# the same under the C3 order, with next::method
eval q{
    package Öbst; sub m { "Öbst" }
    package Äpfel; our @ISA = ('Öbst'); sub m { "Äpfel>" . $_[0]->next::method }
    package Ärger; use mro 'c3'; our @ISA = ('Äpfel', 'Öbst');
    sub m { "Ärger>" . $_[0]->next::method }
    1;
} or print $@;
print join(",", @{mro::get_linear_isa('Ärger')}), " ", Ärger->m, " ",
    (Ärger->isa('Öbst') ? "isa" : "not isa"), "\n";

# one ref op on objects of both: the second answer is not left flagged
print join(" ", map { length(ref) . (utf8::is_utf8(ref) ? "u" : "b") } $o, $l, $o, $l), "\n";

# messages and dumps that name the package
{
    package Zähler;
    use overload '+' => sub { 1 };
}
my $z = bless {}, 'Zähler';
print eval { my $x = $z - 1; 1 } ? "no error\n"
    : $@ =~ /left argument in overloaded package Zähler,/ ? "overload message ok\n" : $@;
require Data::Dumper;
$Data::Dumper::Indent = 0;
my @objs = ($l, $o, bless [], 'Ünter');
for my $qq (0, 1) {
    local $Data::Dumper::Useqq = $qq;
    my $dump = Data::Dumper::Dumper(\@objs);
    print "$dump\n";
    my $VAR1;
    eval $dump or print $@;
    print join(" ", map { \%{ref($VAR1->[$_]) . "::"} == \%{ref($objs[$_]) . "::"} ? "same" : "other" } 0 .. 2), "\n";
}

# inheritance messages
print eval { @Ärger::ISA = ('Ärger'); 1 } ? "no error\n" : $@ =~ /^(.*?) at /, "\n";
@Ärger::ISA = ('Äpfel', 'Öbst');
print eval { Öbst->m; Ärger->can('m') && Äpfel::m('Öbst'); 1 } ? "no error\n" : $@ =~ /^(.*?) at /, "\n";
