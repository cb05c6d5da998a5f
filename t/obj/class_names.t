# Class names as invocants and as bless targets, across stashes that are
# deleted, emptied, aliased and spelled in several ways.
sub P::new { bless {}, $_[0] }
sub P::name { "P" }
my $o = "main::P"->new;
print ref $o, " ", $o->name, "\n";
print ref(bless {}, "main::P"), " ", ref(bless [], "::P"), "\n";
# delete the package: calls through every spelling must see it gone
delete $::{"P::"};
for my $cls ("P", "main::P", "::P") {
    my $r = eval { $cls->name };
    print "$cls: ", defined $r ? $r : "gone", "\n";
}
# bless makes it anew, empty
my $n = bless {}, "P";
print ref $n, " ", (eval { $n->name } // "no name"), "\n";
eval q{sub P::name2 { "P again" }};
print $n->name2, " ", "P"->name2, "\n";
# an emptied stash keeps its identity
sub Q::hi { "hi" }
my $q = bless {}, "Q";
undef %Q::;
print eval { "Q"->hi } // "no hi", " ", ref(bless {}, "Q"), "\n";
eval q{sub Q::hi2 { "hi2" }};
print $q->hi2, " ", "Q"->hi2, "\n";
# glob aliasing of a package
sub R::who { "R" }
sub S::who { "S" }
print "R"->who, " ", ref(bless {}, "R"), "\n";
*R:: = *S::;
print "R"->who, "\n";
# UTF-8 and Latin-1 spellings, nested packages
my $u = "Caf\x{e9}";
my $b1 = bless {}, $u;
utf8::upgrade(my $u8 = $u);
my $b2 = bless {}, $u8;
print ref($b1) eq ref($b2) ? "same class\n" : "two classes\n";
sub A::B::C::m { "abc" }
print "A::B::C"->m, " ", ref(bless {}, "A::B::C"), "\n";
delete $A::B::{"C::"};
print eval { "A::B::C"->m } // "abc gone", "\n";
# many objects of a few classes
my %count;
for my $i (1 .. 3000) {
    my $cls = ("X", "Y", "Z")[$i % 3];
    my $obj = bless { i => $i }, $cls;
    $count{ref $obj}++;
    delete $::{"Y::"} if $i == 1500;
}
print join(",", map { "$_=$count{$_}" } sort keys %count), "\n";
