# A layer whose push dies is taken off the handle again, and neither it nor
# the parsed layer list is left behind: many refused pushes leave the
# process size where a few left it, and the handle reads as before.
require "./growth.pl";
my $sanitized = sanitized();

{ package Refuses; sub PUSHED { die "refused\n" } }
my $long = "x" x 500;

open(my $f, "<", $0) or die "open: $!";
my @cases = (
    [ 'binmode, one layer'   => sub { binmode($f, ":via(Refuses)") } ],
    [ 'binmode, two layers'  => sub { binmode($f, ":raw :via(Refuses) :via(Refuses$long)") } ],
    [ 'open over a file'     => sub { open(my $g, "<:raw:via(Refuses)", $0) } ],
    [ 'open over a string'   => sub { my $s = "abc"; open(my $g, "<:scalar:via(Refuses)", \$s) } ],
);
for my $c (@cases) {
    my ($name, $code) = @$c;
    eval { $code->() } for 1 .. 200;
    my $before = pages();
    eval { $code->() } for 1 .. 5000;
    my $grown = $sanitized ? 0 : pages() - $before;
    print "$name: ", ($grown < 16 ? "no growth" : "grew by $grown pages"), ", died with: $@";
}
print "layers: ", join(",", ZarnIO::get_layers($f)), "\n";
my $first = <$f>;
print "reads: $first";
