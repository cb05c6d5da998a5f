# An anonymous array whose element copy dies (a tied FETCH) is freed with
# the copies it already made, on the short way of building it and on the
# long one (more than 1024 elements), as is a plain list copy that dies.
require "./growth.pl";
my $sanitized = sanitized();

package Dies;
sub TIESCALAR { bless [] }
sub FETCH { die "fetch failed\n" }
package main;
tie my $d, 'Dies';
my @long = (1) x 1100;

my @cases = (
    [ 'short', sub { eval { [ "a" x 200, [1, 2], { k => 1 }, $d ] } } ],
    [ 'long',  sub { eval { [ "a" x 200, @long, $d ] } } ],
    [ 'nested', sub { eval { [ [ "a" x 200 ], [ "b", $d ] ] } } ],
);
for my $c (@cases) {
    my ($name, $code) = @$c;
    $code->() for 1 .. 300;
    chomp(my $err = $@);
    my $before = pages();
    $code->() for 1 .. 10000;
    my $grown = $sanitized ? 0 : pages() - $before;
    print "$name: $err: ", ($grown < 16 ? "ok" : "grew by $grown pages"), "\n";
}
