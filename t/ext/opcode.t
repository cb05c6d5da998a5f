# Opcode: op sets, names and tags, bad arguments of every kind, and the
# interpreter's op mask.
use Opcode qw(opset opset_to_ops full_opset empty_opset invert_opset opcodes
              verify_opset opdesc define_optag opmask opmask_add opset_to_hex);

my $n = opcodes();
my $len = length(full_opset());
print "ops $n len $len last ", unpack("H*", substr(full_opset(), -1)), "\n";
print "invert ", (invert_opset(empty_opset()) eq full_opset() ? "eq" : "ne"),
    " ", (invert_opset(full_opset()) eq empty_opset() ? "eq" : "ne"), "\n";
print "members ", join(",", opset_to_ops(opset("print", "null"))), "\n";
print "descs ", join(",", opset_to_ops(opset("padsv", "sassign"), 1)), "\n";
print "negate ", (opset("!print") eq empty_opset() ? "empty" : "not"), " ",
    scalar(my @o = opset_to_ops(opset(":all", "!print"))), " ",
    (grep({ $_ eq "print" } @o) ? "has print" : "no print"), "\n";
print "opset arg ", join(",", opset_to_ops(opset(opset("say"), "pop"))), "\n";
print "opdesc ", join(",", opdesc("print", "sort", opset("push", "pop"))), "\n";
print "tag none ", (opset(":none") eq empty_opset() ? "empty" : "not"), "\n";

# verify_opset: a table of values that are not op sets
my $set = empty_opset();
for my $c (
    [ "undef",     undef ],
    [ "number",    5 ],
    [ "ref",       [] ],
    [ "short",     "x" x ($len - 1) ],
    [ "long",      "x" x ($len + 1) ],
    [ "empty",     "" ],
    [ "valid",     $set ],
) {
    my ($name, $v) = @$c;
    my $soft = verify_opset($v);
    my $hard = eval { verify_opset($v, 1) } ? "ok" : $@;
    $hard =~ s/ at .*//s;
    print "verify $name: $soft $hard\n";
}

# every croak of the name and tag lookups
for my $code (
    'opset("nosuch")', 'opset(":nosuch")', 'opset("1x")', 'opset("")',
    'opset("!!print")', 'opset(undef)', 'opset([])', 'opset(7)',
    'opdesc("!print")', 'opdesc("nosuch")', 'opdesc(":nosuch")',
    'opset_to_ops("short")', 'invert_opset(undef)', 'invert_opset(1)',
    'define_optag(":none", empty_opset())', 'define_optag(":all", full_opset())',
    'define_optag(":mine", "bad")', 'define_optag("print", empty_opset())',
    'Opcode::permit({}, "print")', 'Opcode::deny(bless([], "X"), "print")',
    'Opcode::permit_only(1)', 'Opcode::deny_only(undef)', '&Opcode::permit()',
    'Opcode::permit(bless({Mask => "bad"}, "X"), "print")',
    'my @x = opcodes()', 'opmask_add("x")', '&Opcode::opmask_add()', '&Opcode::verify_opset()', '&Opcode::verify_opset(1, 2, 3)',
    '&Opcode::opset_to_ops()', '&Opcode::define_optag(1)', '&Opcode::opcodes(1)', '&Opcode::invert_opset()', '&Opcode::_safe_call_sv(1, 2)', '&Opcode::_safe_pkg_prep()',
) {
    my @r = eval $code;
    (my $e = $@) =~ s/ at \(eval \d+\) line \d+\.\n//;
    $e =~ s/0x[0-9a-f]+/0x/;
    print "$code: ", ($e eq "" ? "no error\n" : "$e\n");
}

# a new tag, once
define_optag(":mine", opset("print", "say"));
print "mine ", join(",", opset_to_ops(opset(":mine", "!say"))), "\n";
eval { define_optag(":mine", empty_opset()) };
print $@ =~ /^Opcode tag ":mine" already defined/ ? "redefine refused\n" : "redefine: $@\n";

# the permit/deny family on a hash object
my $obj = bless {}, "Compartment";
Opcode::permit_only($obj, ":base_core");
my $c1 = scalar(my @d1 = opset_to_ops($obj->{Mask}));
Opcode::permit($obj, "print");
my $c2 = scalar(my @d2 = opset_to_ops($obj->{Mask}));
Opcode::deny($obj, "!print", "add");
print "family ", $c1 - $c2, " ", join(",", grep { /^(print|add)$/ } opset_to_ops($obj->{Mask})), "\n";
Opcode::deny_only($obj, "print", "say");
print "deny_only ", join(",", opset_to_ops($obj->{Mask})), "\n";

# the standard leaf tags hold every op exactly once; :default leaves open out
my @leaves = qw(:base_core :base_mem :base_loop :base_io :base_orig :base_math
    :base_thread :filesys_read :sys_db :filesys_open :filesys_write :subprocess
    :ownprocess :others :load :still_to_be_decided :dangerous);
my %count;
$count{$_}++ for map { opset_to_ops(opset($_)) } @leaves;
my @twice = grep { $count{$_} > 1 } sort keys %count;
my @missing = grep { !$count{$_} } opset_to_ops(full_opset());
print "leaves: ", scalar(keys %count), " twice(@twice) missing(@missing)\n";
my %default = map { $_ => 1 } opset_to_ops(opset(":default"));
print "default: ", join(",", map { "$_=" . ($default{$_} ? 1 : 0) } qw(print open entereval system require sort)), "\n";
print "browse has stat: ", (grep({ $_ eq "stat" } opset_to_ops(opset(":browse"))) ? 1 : 0), "\n";

Opcode::opdump('^(print|say|padsv)\t');

# the op mask
print "mask before ", (opmask() eq empty_opset() ? "none" : "set"), "\n";
opmask_add(opset("print"));
opmask_add(opset("say"));
print "mask ", join(",", opset_to_ops(opmask())), "\n";
eval q{print "x\n";};
print $@ =~ /^'print' trapped by operation mask at \(eval \d+\) line 1\.$/ ? "trapped\n" : "not: $@";
eval q{my $y = 1 + 2; 1} or print "plain code refused: $@";
print "still ", eval(q{3 * 4}), "\n";
printf "%s\n", "printf is another op";
