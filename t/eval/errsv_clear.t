# $@ is emptied by each eval and by each call native code makes under an
# eval, whatever it held before: its value afterwards, and what a handler
# called that way sees on entry.
use strict;
use warnings;
use XML::Parser;

sub show {
    my $what = shift;
    print "$what: [", defined $@ ? $@ : "undef", "] length ", length($@), ", ", (ref $@ ? "ref" : "plain"),
        (utf8::is_utf8($@) ? ", utf8" : ""), "\n";
}

my @before = (
    ["undef", sub { $@ = undef }],
    ["number", sub { $@ = 42 }],
    ["float", sub { $@ = 1.5 }],
    ["string", sub { $@ = "err\n" }],
    ["wide", sub { $@ = "\x{263a}" }],
    ["reference", sub { $@ = [1] }],
    ["long then empty", sub { $@ = "x" x 500; $@ = "" }],
    ["died", sub { eval { die "inner\n" } }],
    ["object", sub { eval { die bless {}, 'Err' } }],
    ["read-only", sub { *@ = \"ro" }],
);
for my $b (@before) {
    $b->[1]->();
    eval { 1 };
    show("eval after $b->[0]");
}
for my $b (@before) {
    $b->[1]->();
    my $seen;
    XML::Parser->new(Handlers => { Start => sub { $seen = defined $@ ? "[$@]" : "undef" } })->parse("<a/>");
    print "handler after $b->[0] saw $seen; ";
    show("then");
}
# a die in a handler still reaches the caller
$@ = "";
my $ok = eval { XML::Parser->new(Handlers => { Start => sub { die "in handler\n" } })->parse("<a/>"); 1 };
print "handler die: ", ($ok ? "lost" : "caught: $@");
eval { 1 };
show("after the handler die");
