# Code values and weak references in images.
use strict;
use warnings;
use Storable qw(freeze nfreeze thaw);

sub try {
    my ($what, $code) = @_;
    my $r = eval { $code->() };
    (my $e = $@) =~ s/0x[0-9a-f]+/0xADDR/g;
    print "$what: ", $e ne "" ? "error: $e" : defined $r ? "$r\n" : "undef\n";
}

# REC_CODE: reading is refused unless $Storable::Eval allows it
sub code_rec { my $t = shift; "\x1a\x0a" . chr(length $t) . $t }
my $img = "\x05\x07\x02\x00\x00\x00\x02\x04" . code_rec('{ 40 + $_[0] }') . "\x00\x00\x00\x00\x01";
try("refused", sub { Storable::mretrieve($img) });
{
    local $Storable::forgive_me = 1;
    try("forgiven, as text", sub { my $r = Storable::mretrieve($img); ref(${ $r->[0] }) . " '${ $r->[0] }' " . ($r->[1] == $r->[0] ? "same" : "other") });
}
{
    local $Storable::Eval = 1;
    try("evaluated", sub { my $r = Storable::mretrieve($img); ref($r->[0]) . " " . $r->[0]->(2) . " " . ($r->[1] == $r->[0] ? "shared" : "not shared") });
    try("blessed code", sub { ref ${ Storable::mretrieve("\x05\x07\x04\x11\x02Cb" . code_rec("{ }")) } });
    local $SIG{__WARN__} = sub { };
    try("not a sub", sub { Storable::mretrieve("\x05\x07" . code_rec("{ 1 }; 5")) });
    try("syntax error", sub { Storable::mretrieve("\x05\x07" . code_rec("{ ")) });
    try("bytes after the first zero", sub { ${ Storable::mretrieve("\x05\x07\x04" . code_rec("{ 7 }\x00x")) }->() });
}
{
    my @seen;
    local $Storable::Eval = sub { push @seen, $_[0]; sub { "from the callback" } };
    try("callback", sub { my $r = Storable::mretrieve($img); $r->[0]->() . " [@seen]" });
    local $Storable::Eval = sub { $@ = "bad code"; 1 };
    try("callback sets \$@", sub { Storable::mretrieve($img) });
    local $Storable::Eval = sub { () };
    try("callback returns nothing", sub { Storable::mretrieve($img) });
    local $Storable::Eval = sub { 42 };
    try("callback returns no code", sub { Storable::mretrieve($img) });
}

# storing code needs the deparser, which the writer loads on demand
try("store code without Deparse", sub { freeze([sub { 1 }]) });
{
    local $Storable::Deparse = 1;
    local $Storable::Eval = 1;
    my $add = sub { my ($x, $y) = @_; return $x + $y };
    my $fmt = sub { join ",", map { "<$_>" } sort @_ };
    my $t = thaw(freeze({ add => $add, fmt => $fmt, again => $add }));
    try("store code with Deparse", sub {
        join " ", $t->{add}->(2, 3), $t->{fmt}->(qw(b a)), $t->{again} == $t->{add} ? "shared" : "two subs" });
    try("store a native sub", sub { freeze([\&Storable::mretrieve]) });
}
{
    local $Storable::forgive_me = 1;
    local $SIG{__WARN__} = sub { };
    try("forgiven code", sub { my $t = thaw(nfreeze([sub { 1 }])); ${ $t->[0] } =~ /^You lost CODE\(0x[0-9a-f]+\)$/ ? "text" : "other: ${ $t->[0] }" });
}

# weak references come back weak: a weak reference does not count
my $weak = "\x05\x07\x02\x00\x00\x00\x02\x04\x02\x00\x00\x00\x01\x08\x81\x1b\x00\x00\x00\x00\x02";
my $r = Storable::mretrieve($weak);
print "weak: ", Internals::SvREFCNT(@{ $r->[0] }), " count with one strong and one weak reference, ",
      $r->[0] == $r->[1] ? "same array" : "two arrays", "\n";
print "weak written again: ", unpack("H*", Storable::net_mstore($r)) eq unpack("H*", $weak) ? "same bytes" : unpack("H*", Storable::net_mstore($r)), "\n";
undef $r->[0];
print "weak after the strong one goes: ", defined $r->[1] ? "still there" : "gone", "\n";
package Ov;
use overload '""' => sub { "ov" }, fallback => 1;
package main;
my $wo = "\x05\x07\x02\x00\x00\x00\x02\x14\x11\x02Ov\x02\x00\x00\x00\x00\x1c\x00\x00\x00\x00\x02";
$r = Storable::mretrieve($wo);
print "weak overloaded: $r->[0] $r->[1] ", Internals::SvREFCNT(@{ $r->[0] }), " ",
      unpack("H*", Storable::net_mstore($r)) eq unpack("H*", $wo) ? "same bytes" : "other bytes", "\n";
