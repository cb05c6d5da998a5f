# Safe compartments: code compiled under the compartment's mask, in a
# package it sees as main::, with its own %INC and END list; whatever the
# code does, the program's state is as it was afterwards.
use Safe;
use Opcode qw(opmask empty_opset opset_to_ops);

my $c = Safe->new;
print "root ", $c->root, "\n";
print "sum ", $c->reval("2 + 3"), "\n";
my @l = $c->reval("(1, 2, 3)");
print "list @l\n";
my $s = $c->reval("(4, 5, 6)");
print "scalar $s\n";

$c->reval(q{open(my $f, "<", "x")});
print $@ =~ /^'open' trapped by operation mask at \(eval \d+\) line \d+\.$/ ? "open trapped\n" : "open: $@\n";
$c->reval(q{system("true")});
print $@ =~ /^'system' trapped by operation mask/ ? "system trapped\n" : "system: $@\n";

$c->reval(q{$v = 7; @w = (1, 2); $main::z = 9});
print "varglob ", ${$c->varglob("v")}, " ", scalar(@{$c->varglob("w")}), " ", ${$c->varglob("z")}, "\n";
print "outside ", (defined $main::v ? "leaked" : "clean"), "\n";
print "own main ", $c->reval(q{__PACKAGE__ . " " . (\%main:: == \%:: ? "self" : "other")}), "\n";

our $shared = "from outside";
our @list = (1, 2);
sub helper { "helper(@_)" }
$c->share('$shared', '@list', '&helper');
print "shared ", $c->reval(q{"$shared " . scalar(@list) . " " . helper(3)}), "\n";
$c->reval(q{$shared = "changed"});
print "written $shared\n";

# $_ and @_ are the program's
$_ = "topic";
print "topic ", $c->reval(q{$_}), "\n";

# a die inside is caught, $@ keeps it, state is back
my $mask0 = opmask();
my %inc0 = %INC;
my $r = $c->reval(q{END { print "compartment END ran\n" } $INC{"x.zm"} = 1; die "boom\n"});
print "die: ", (defined $r ? "value" : "undef"), " $@";
$c->reval(q{END { print "compartment END ran\n" } 1});
print "mask kept ", (opmask() eq $mask0 ? "yes" : "no"), "\n";
print "INC kept ", (join(",", sort keys %INC) eq join(",", sort keys %inc0) ? "yes" : "no"), "\n";
print "after die ok ", $c->reval("10 * 2"), "\n";
print "default stash kept ", eval(q{__PACKAGE__ . " " . (defined &main::helper ? "helper" : "none") . " " . $::shared}), "\n";
print "no mask outside: ", (opmask() eq empty_opset() ? "empty" : "set"), "\n";

# the mask of the object decides
my $p = Safe->new;
$p->permit("system");
$p->reval(q{ system("true") if 0; 1 }) or print "permit failed: $@";
print "permitted: ", ($@ eq "" ? "ok" : $@), "\n";
$p->deny("add");
$p->reval(q{1 + $x});
print $@ =~ /^'addition \(\+\)' trapped/ ? "deny add trapped\n" : "deny: $@\n";
$p->permit_only(":base_core");
$p->reval(q{print "x"});
print $@ =~ /trapped by operation mask/ ? "permit_only print trapped\n" : "permit_only: $@\n";
$p->deny_only("sort");
print "deny_only ", $p->reval(q{join ",", reverse 1, 2}), "\n";

# a second compartment is separate
my $d = Safe->new;
$d->reval(q{$v = 1});
print "separate ", ${$d->varglob("v")}, " ", ${$c->varglob("v")}, " ", $d->root, "\n";

# rdo runs a file under the mask
open(my $fh, ">", "safe_rdo_$$.zp") or die;
print $fh "\$rv = 40 + 2;\n";
close $fh;
print "rdo ", $c->rdo("safe_rdo_$$.zp"), " ", ${$c->varglob("rv")}, "\n";
unlink "safe_rdo_$$.zp";

# exit from inside still runs the program's END blocks with a sound mask
print `$^X -e 'use Safe; END { eval q{print "end\\n"} } Safe->new->reval("exit 0")'`;
print "exit status $?\n";
