my @cases = (
  [ 'undef ~~ undef',       sub { undef ~~ undef } ],
  [ '1 ~~ undef',           sub { 1 ~~ undef } ],
  [ 'undef ~~ 1',           sub { undef ~~ 1 } ],
  [ '"1.0" ~~ 1',           sub { "1.0" ~~ 1 } ],
  [ '1 ~~ "1.0"',           sub { 1 ~~ "1.0" } ],
  [ '"1" ~~ "1.0"',         sub { "1" ~~ "1.0" } ],
  [ '"abc" ~~ "abc"',       sub { "abc" ~~ "abc" } ],
  [ '[1,[1]] ~~ [1,[1]]',   sub { [1,[1]] ~~ [1,[1]] } ],
  [ '[1,2] ~~ [1,3]',       sub { [1,2] ~~ [1,3] } ],
  [ '[[1]] ~~ [2,3]',       sub { [[1]] ~~ [2,3] } ],
  [ '{a=>1,b=>2} ~~ {a=>3,b=>4}', sub { {a=>1,b=>2} ~~ {a=>3,b=>4} } ],
  [ '{a=>1} ~~ {a=>1,b=>2}', sub { {a=>1} ~~ {a=>1,b=>2} } ],
  [ '[qw(a b)] ~~ {b=>1}',  sub { [qw(a b)] ~~ {b=>1} } ],
  [ '{b=>1} ~~ [qw(a b)]',  sub { {b=>1} ~~ [qw(a b)] } ],
  [ 'qr/x/ ~~ {xa=>1}',     sub { qr/x/ ~~ {xa=>1} } ],
  [ '{ya=>1} ~~ qr/x/',     sub { {ya=>1} ~~ qr/x/ } ],
  [ '[qw(y xz)] ~~ qr/x/',  sub { [qw(y xz)] ~~ qr/x/ } ],
  [ 'qr/q/ ~~ [qw(y xz)]',  sub { qr/q/ ~~ [qw(y xz)] } ],
  [ '"foo" ~~ qr/^f/',      sub { "foo" ~~ qr/^f/ } ],
  [ '"b" ~~ [qw(a b)]',     sub { "b" ~~ [qw(a b)] } ],
  [ '3 ~~ [1,[3]]',         sub { 3 ~~ [1,[3]] } ],
  [ '"c" ~~ {c=>0}',        sub { "c" ~~ {c=>0} } ],
  [ 'undef ~~ {c=>0}',      sub { undef ~~ {c=>0} } ],
  [ 'undef ~~ [1,undef]',   sub { undef ~~ [1,undef] } ],
  [ 'undef ~~ [1,2]',       sub { undef ~~ [1,2] } ],
  [ '4 ~~ sub {$_[0]==4}',  sub { 4 ~~ sub { $_[0] == 4 } } ],
  [ '[] ~~ sub {die}',      sub { [] ~~ sub { die "called\n" } } ],
  [ '{} ~~ sub {die}',      sub { {} ~~ sub { die "called\n" } } ],
  [ '[1,2] ~~ sub{$_[0]>0}', sub { [1,2] ~~ sub { $_[0] > 0 } } ],
  [ '[1,0] ~~ sub{$_[0]>0}', sub { [1,0] ~~ sub { $_[0] > 0 } } ],
  [ '{a=>1} ~~ sub{$_[0] eq "a"}', sub { {a=>1} ~~ sub { $_[0] eq "a" } } ],
  [ '5 ~~ sub {return}',    sub { 5 ~~ sub { return } } ],
);
for my $c (@cases) {
  my $r = eval { $c->[1]->() };
  $r = "died: $@" if $@;
  chomp $r;
  printf "%-34s %s\n", $c->[0], ($r eq '1' ? 'yes' : $r eq '' ? 'no' : $r);
}
my @self = (1); push @self, \@self;
print "self: ", (\@self ~~ \@self ? "yes" : "no"), "\n";
my $obj = bless {}, 'Foo';
print "obj right: ", (eval { 1 ~~ $obj; 1 } ? "no error" : $@);
print "obj left in hash: ", ($obj ~~ { "$obj" => 1 } ? "yes" : "no"), "\n";
my @calls;
my $res = 7 ~~ sub { push @calls, @_; 42 };
print "code result: $res, args @calls\n";
my $n = 0;
print "sub called per index: ", ([1, 2, 3] ~~ sub { $n++; 1 } ? "yes" : "no"), " $n\n";
my @a = (1, 2, 3);
print "array var: ", (2 ~~ @a ? "yes" : "no"), "\n";
my %h = (k => 1);
print "hash var: ", ("k" ~~ %h ? "yes" : "no"), "\n";
