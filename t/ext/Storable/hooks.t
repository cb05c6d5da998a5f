# Class hooks: freeze and thaw with sub-objects, attach, nested
# operations inside hooks, the cloning flag, and the hook errors.
use strict;
use warnings;
use Storable qw(freeze nfreeze thaw dclone);

my @log;
package Node;
sub new { my ($c, %a) = @_; bless {%a}, $c }
sub STORABLE_freeze {
    my ($self, $cloning) = @_;
    push @log, "freeze $self->{name} $cloning in=" . Storable::is_storing() . Storable::is_retrieving();
    return ("N:$self->{name}", $self->{kids}, $self->{shared});
}
sub STORABLE_thaw {
    my ($self, $cloning, $str, $kids, $shared) = @_;
    push @log, "thaw $str $cloning in=" . Storable::is_storing() . Storable::is_retrieving() . " " . ref($self);
    ($self->{name}) = $str =~ /N:(.*)/;
    @$self{qw(kids shared)} = ($kids, $shared);
}
package main;
my $shared = [99];
my $leaf = Node->new(name => "leaf", kids => [], shared => $shared);
my $root = Node->new(name => "root", kids => [$leaf, $leaf], shared => $shared);
for my $way (["freeze", sub { thaw(freeze($_[0])) }], ["nfreeze", sub { thaw(nfreeze($_[0])) }],
             ["dclone", sub { dclone($_[0]) }]) {
    @log = ();
    my $t = $way->[1]->([$root, $shared, $leaf]);
    print "$way->[0]: ", join(",", $t->[0]{name}, ref $t->[0], $t->[0]{kids}[0] == $t->[0]{kids}[1] ? "kids shared" : "kids split",
        $t->[0]{kids}[0] == $t->[2] ? "leaf shared" : "leaf split", $t->[0]{shared} == $t->[1] ? "array shared" : "array split",
        $t->[2]{shared}[0]), "\n";
    print "  $_\n" for @log;
}
print "after: ", Storable::is_storing(), Storable::is_retrieving(), "\n";

# attach: the class builds the object; later references get it too
package Att;
our %made;
sub STORABLE_freeze { "id=$_[0]{id}" }
sub STORABLE_attach {
    my ($class, $cloning, $s) = @_;
    push @log, "attach $class $cloning $s";
    my ($id) = $s =~ /id=(\d+)/;
    return $made{$id} ||= bless { id => $id, attached => 1 }, $class;
}
package main;
@log = ();
my $att = bless { id => 7 }, "Att";
my $t = thaw(nfreeze([$att, $att, { x => $att }]));
print "attach: $t->[0]{attached} ", $t->[0] == $t->[1] && $t->[2]{x} == $t->[0] ? "all the same object" : "placeholders", "; @log\n";
@log = ();
dclone($att);
print "attach clone: @log\n";

# an operation inside a hook runs on its own context
package Nest;
sub STORABLE_freeze { my $inner = Storable::mstore([1, 2, 3]); Storable::mretrieve($inner); ("n", \$inner) }
sub STORABLE_thaw { my ($self, $c, $s, $inner) = @_; $self->{inner} = Storable::mretrieve($$inner); $self->{clone} = Storable::dclone([4]) }
package main;
my $n = thaw(freeze([bless({}, "Nest"), "after"]));
print "nested: @{$n->[0]{inner}} @{$n->[0]{clone}} $n->[1] net=", Storable::last_op_in_netorder(), "\n";

# a hook that returns nothing for the first object writes a plain object
package Plain;
our $calls = 0;
sub STORABLE_freeze { $calls++; () }
package main;
$t = thaw(freeze([bless({ v => 1 }, "Plain"), bless({ v => 2 }, "Plain")]));
print "empty freeze: ", ref $t->[0], " $t->[1]{v}, hook called $calls times\n";

# a blessed hash tied into another class, with hooks
package TH;
sub TIEHASH { bless { h => {} }, shift }
sub FETCH { $_[0]{h}{$_[1]} } sub STORE { $_[0]{h}{$_[1]} = $_[2] }
sub FIRSTKEY { (sort keys %{ $_[0]{h} })[0] }
sub NEXTKEY { my @k = sort keys %{ $_[0]{h} }; for (0 .. $#k) { return $k[$_ + 1] if $k[$_] eq $_[1] } undef }
package HT;
sub STORABLE_freeze { push @log, "freeze tied " . ref(tied %{ $_[0] }); "T" }
sub STORABLE_thaw { push @log, "thaw sees " . (tied(%{ $_[0] }) ? "a tie" : "a plain hash") }
package main;
@log = ();
my %obj;
tie %obj, "TH";
$obj{k} = "v";
my $tobj = bless \%obj, "HT";
$t = thaw(freeze($tobj));
print "tied with hook: ", ref $t, " ", ref(tied %$t), " $t->{k}; @log\n";

# the loader brings in a class's module for its thaw hook
package main;
{
    my $dir = "/tmp/zarn_storable_hooks.$$";
    mkdir $dir or die;
    open my $fh, ">", "$dir/LateHook.zm" or die;
    print $fh "package LateHook; sub STORABLE_thaw { \$_[0]{loaded} = \$_[2] } \$main::loads++; 1;\n";
    close $fh;
    open $fh, ">", "$dir/LateOv.zm" or die;
    print $fh "package LateOv; use overload '\"\"' => sub { 'late ' . \$_[0][0] }, fallback => 1; 1;\n";
    close $fh;
    unshift @INC, $dir;
    our $loads = 0;
    my $img = "\x05\x07\x13\x02\x08LateHook\x02ok";
    my $r1 = Storable::mretrieve($img);
    my $r2 = Storable::mretrieve($img);
    print "loaded: ", ref $r1, " $r1->{loaded} $r2->{loaded}, loaded $loads time(s)\n";
    my $ov = Storable::mretrieve("\x05\x07\x14\x11\x06LateOv\x02\x00\x00\x00\x01\x08\x81");
    print "overloading loaded: $$ov\n";
    my $none = eval { Storable::mretrieve("\x05\x07\x14\x11\x0cNo::Such::Ov\x02\x00\x00\x00\x00") };
    (my $e = $@) =~ s/0x[0-9a-f]+/0xADDR/;
    print "overloading without a module: $e";
    unlink "$dir/LateHook.zm", "$dir/LateOv.zm";
    rmdir $dir;
}

# hook errors
sub try {
    my ($what, $code) = @_;
    my $r = eval { $code->(); 1 };
    print "$what: ", $r ? "ok\n" : "error: $@";
}
package Bad1; sub STORABLE_freeze { ("s", "not a ref") }
package Bad2; sub STORABLE_freeze { ("s", [1]) } sub STORABLE_attach { }
package Bad3; sub STORABLE_freeze { "s" } sub STORABLE_attach { bless {}, "Other" }
package Bad4; sub STORABLE_freeze { "s" }
package Bad5; sub STORABLE_freeze { die "freeze failed\n" }
package Bad6; sub STORABLE_freeze { "s" } sub STORABLE_thaw { die "thaw failed\n" }
package Bad7; my $b7 = 0; sub STORABLE_freeze { $b7++ ? () : ("x") }
package main;
try("item not a reference", sub { freeze(bless {}, "Bad1") });
try("attach with references", sub { freeze(bless {}, "Bad2") });
try("attach returns another class", sub { thaw(freeze(bless {}, "Bad3")) });
try("no thaw method", sub { thaw(freeze(bless {}, "Bad4")) });
try("freeze dies", sub { freeze([bless {}, "Bad5"]) });
try("thaw dies", sub { thaw(freeze(bless {}, "Bad6")) });
try("too late to ignore", sub { Storable::net_mstore([bless({}, "Bad7"), bless({}, "Bad7")]) });
{
    my $k = 0;
    no warnings 'once';
    *Bad8::STORABLE_freeze = sub { $k++ ? () : ("x") };
    *Bad9::STORABLE_freeze = sub { "r" };
}
try("too late while cloning", sub { dclone([bless({}, "Bad8"), bless({}, "Bad8")]) });
try("hooked reference", sub { my $r = \1; freeze(bless \$r, "Bad9") });
try("attach list in image", sub { Storable::mretrieve("\x05\x07\x02\x00\x00\x00\x02\x05\x13\x80\x03Att\x04id=1\x01\x00\x00\x00\x01") });
try("works again", sub { thaw(freeze($root)) });
print "after errors: ", Storable::is_storing(), Storable::is_retrieving(), "\n";
