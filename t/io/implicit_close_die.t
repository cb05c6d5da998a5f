# A lexical handle whose implicit close dies at the end of an eval (a
# layer's FLUSH or CLOSE, an encode that cannot map) fails that eval: $@
# holds the message, the program goes on, and the handle is closed all the
# same, its descriptor given back.
require ZarnIO::encoding;
{ package Stuck; sub PUSHED { bless {}, $_[0] } sub WRITE { length $_[1] } sub FLUSH { die "flush failed\n" } }
{ package Shut;  sub PUSHED { bless {}, $_[0] } sub WRITE { length $_[1] } sub CLOSE { die "close failed\n" } }
my $f = "/tmp/zarn-implicit-close-$$";
sub fds { opendir(my $d, "/proc/self/fd") or die; scalar grep /^\d+$/, readdir $d }
sub latin { open(my $o, ">:encoding(iso-8859-1)", $f) or die "open: $!"; print $o "\x{263a}"; $o }
$ZarnIO::encoding::fallback = 1;        # encode dies on what does not map

my @cases = (
    [ 'via FLUSH'        => sub { eval { open(my $o, ">:via(Stuck)", $f) or die; print $o "x"; 1 } } ],
    [ 'via CLOSE'        => sub { eval { open(my $o, ">:via(Shut)", $f) or die; print $o "x"; 1 } } ],
    [ 'encode'           => sub { eval { my $o = latin(); 1 } } ],
    [ 'inner block'      => sub { eval { { my $o = latin(); } 1 } } ],
    [ 'string eval'      => sub { eval q{ my $o = latin(); 1 } } ],
    [ 'list result'      => sub { my @r = eval { my $o = latin(); (1, 2) }; scalar @r } ],
    [ 'sub returning'    => sub { eval { sub { my $o = latin(); 7 }->() } } ],
    [ 'body died first'  => sub { eval { my $o = latin(); die "first\n" } } ],
);
my $before = fds();
for my $c (@cases) {
    my ($name, $code) = @$c;
    $code->() for 1 .. 20;
    my $r = $code->();
    (my $e = $@) =~ s/ at .+? line \d+\.$//mg;
    $e =~ s/\n(?=.)/ | /g;
    print "$name: ", ($r ? "returned $r" : "failed"), ", \$\@ = $e";
}
print "descriptors kept: ", fds() - $before, "\n";
my $r = eval { my $x = 5; $x + 1 };
print "a plain eval still returns: $r [$@]\n";
unlink $f;
print "done\n";
