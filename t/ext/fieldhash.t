# Hash::Util::FieldHash: ids for reference keys, entries that go with
# their objects, registration, id hashes and the natives' corners
use strict;
use warnings;
use Hash::Util::FieldHash qw(fieldhash fieldhashes idhash idhashes id id_2obj register);

fieldhash my %f;
{
    my $o = {};
    $f{$o} = 1;
    print scalar(keys %f), (keys %f)[0] == id($o) ? " id" : " no", "\n";
}
print scalar(keys %f), "\n";

{
    my $o = {};
    register($o);
    my $id = id($o);
    print id_2obj($id) == $o ? "same" : "diff";
    undef $o;
    print defined(id_2obj($id)) ? " kept\n" : " gone\n";
}
eval { register(1) };
print $@;

# the id is the referent's address, stable, and the same for every
# reference to it; non-references pass through id unchanged
my $obj = bless [], "Thing";
my $copy = $obj;
print id($obj) == 0 + $obj ? "address " : "other ", \id($obj) == \id($copy) ? "cached " : "fresh ",
    id("plain"), " ", defined(id(undef)) ? "def" : "undef", "\n";

# an object's entries vanish from every field hash it was used in
fieldhash my %name;
fieldhash my %age;
my ($x, $y) = ({}, []);
$name{$x} = "x";
$age{$x} = 30;
$name{$y} = "y";
print scalar(keys %name), scalar(keys %age), " ";
print $name{$x}, $age{$x}, exists $name{$y} ? " y there" : "", " ";
my $xid = id($x);
undef $x;
print scalar(keys %name), scalar(keys %age), " ", exists $name{$xid} ? "left" : "gone", "\n";

# reading with a reference key makes no trigger; storing does
{
    my $o = {};
    my $r = $name{$o};
    my $e = exists $age{$o};
    print defined(id_2obj(id($o))) ? "trigger" : "no trigger", " ";
    $age{$o} = 1;
    print defined(id_2obj(id($o))) ? "trigger" : "no trigger", " ";
    my @active = Hash::Util::FieldHash::_active_fields($o);
    print scalar(@active), " active ", $active[0] == \%age ? "age" : "other", "\n";
}
print scalar(keys %age), "\n";

# a registered object's id used as a plain key counts as the object
{
    my $o = {};
    register($o);
    $name{ id($o) } = "by id";
    print scalar(keys %name);
    undef $o;
    print " ", scalar(keys %name), "\n";
}

# lvalue access creates, delete does not
{
    my $o = [];
    $name{$o} .= "grown";
    push @{ $age{$o} }, 1;
    print "$name{$o} @{$age{$o}} ";
    delete $name{$o};
    undef $o;
    print scalar(keys %name), scalar(keys %age), "\n";
}

# an id hash turns references into ids but keeps entries
idhash my %ids;
{
    my $o = {};
    $ids{$o} = "kept";
    print exists $ids{ id($o) } ? "by id " : "missing ";
}
print scalar(keys %ids), " ", (values %ids)[0], "\n";

# fieldhashes and idhashes take references
my (%h1, %h2, %h3);
my @made = fieldhashes(\%h1, \%h2);
my @ids = idhashes(\%h3);
print scalar(@made), scalar(@ids), " ", Hash::Util::FieldHash::_fieldhash(\%h1, 2),
    Hash::Util::FieldHash::_fieldhash(\%h3, 2), Hash::Util::FieldHash::_fieldhash(\%h1, 1), "\n";

# _fieldhash: mode 0 and non-hashes do nothing
my %none;
print Hash::Util::FieldHash::_fieldhash(\%none, 0), Hash::Util::FieldHash::_fieldhash([], 2),
    Hash::Util::FieldHash::_fieldhash("x", 2), Hash::Util::FieldHash::_fieldhash(\%none, 3),
    Hash::Util::FieldHash::_fieldhash(\%none, 2), "\n";

# register with field hashes and other arguments
fieldhash my %reg;
{
    my $o = {};
    my $back = register($o, \%reg, "ignored", [], \%reg);
    print $back == $o ? "same ref " : "other ", ref($back), " ";
    $reg{ id($o) } = 1;
    my @active = Hash::Util::FieldHash::_active_fields($o);
    print scalar(@active), " ";
}
print scalar(keys %reg), " ", scalar(() = Hash::Util::FieldHash::_active_fields("x")), "\n";

# CLONE re-keys every object to its (here unchanged) address
{
    my $o = {};
    $name{$o} = "cloned";
    Hash::Util::FieldHash::CLONE("Other::Class");
    Hash::Util::FieldHash::CLONE("Hash::Util::FieldHash");
    print $name{$o}, " ", id_2obj(id($o)) == $o ? "found" : "lost";
    undef $o;
    print " ", scalar(keys %name), "\n";
}

# the uvar test subs count their calls
{
    my ($count, $sv) = (0, 0);
    Hash::Util::FieldHash::_test_uvar_get(\$sv, \$count);
    my $r = $sv;
    $r = $sv;
    print "get $count ";
    my ($c2, $sv2) = (0, 0);
    Hash::Util::FieldHash::_test_uvar_set(\$sv2, \$c2);
    $sv2 = 1;
    $sv2 = 2;
    $r = $sv2;
    print "set $c2 ";
    my ($c3, $sv3) = (0, 0);
    Hash::Util::FieldHash::_test_uvar_same(\$sv3, \$c3);
    $sv3 = 1;
    $r = $sv3;
    print "same $c3\n";
}

# usage texts
for my $call ([\&Hash::Util::FieldHash::_fieldhash, 1], [\&Hash::Util::FieldHash::id],
              [\&Hash::Util::FieldHash::id_2obj], [\&Hash::Util::FieldHash::register],
              [\&Hash::Util::FieldHash::CLONE], [\&Hash::Util::FieldHash::_active_fields],
              [\&Hash::Util::FieldHash::_test_uvar_get, 1]) {
    my ($code, @args) = @$call;
    eval { $code->(@args) };
    print $@;
}
