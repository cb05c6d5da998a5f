# File::Spec (Unix) and File::Spec::Functions
use strict;
use warnings;
use File::Spec;
use File::Spec::Functions qw(:ALL);

sub show { join ",", map { defined $_ ? "'$_'" : "undef" } @_ }

my @canon = (
    ["a//b/./c/", "a/b/c"], ["/../../x", "/x"], ["/..", "/"], ["./", "."],
    ["./a/.", "a"], ["///", "/"], ["a/../b", "a/../b"], ["", ""], [".", "."],
    ["/./", "/"], ["a/./../b", "a/../b"], ["././a", "a"], ["..//", ".."],
);
print((canonpath($_->[0]) eq $_->[1] ? "ok" : "NOT ok"), " canonpath '$_->[0]' -> '", canonpath($_->[0]), "'\n") for @canon;
print "canonpath undef: ", show(canonpath(undef)), "\n";

# joins: each row is a method name, its arguments, the expected result
my @calls = (
    [catfile => ["a", "b", "c.txt"], "a/b/c.txt"],
    [catfile => ["x"], "x"],
    [catfile => ["/", "x"], "/x"],
    [catfile => ["a/", "./b"], "a/b"],
    [catfile => ["", "x"], "/x"],
    [catdir  => ["/", "usr", "", "lib/"], "/usr/lib"],
    [catdir  => [], ""],
    [catdir  => [""], "/"],
    [catdir  => ["a", ".."], "a/.."],
    [join    => ["d", "f"], "d/f"],
    [catpath => ["", "/a", "b"], "/a/b"],
    [catpath => ["", "/a/", "b"], "/a/b"],
    [catpath => ["", "", "b"], "b"],
    [catpath => ["vol", "d", ""], "d"],
    [abs2rel => ["/a/b/c", "/a/d"], "../b/c"],
    [abs2rel => ["/a", "/a"], "."],
    [abs2rel => ["/a/", "/a/./"], "."],
    [abs2rel => ["/x/y", "/"], "x/y"],
    [abs2rel => ["/", "/x/y"], "../.."],
    [abs2rel => ["/a/b", "/a/b/c/d"], "../.."],
    [abs2rel => ["/a/b/../c", "/a"], "c"],
    [abs2rel => ["a/b", "a"], "b"],
    [rel2abs => ["x", "/y"], "/y/x"],
    [rel2abs => ["../x", "/y/z"], "/y/z/../x"],
    [rel2abs => ["/x/./y"], "/x/y"],
    [rel2abs => ["x", "/"], "/x"],
);
for my $c (@calls) {
    my ($m, $args, $want) = @$c;
    my $got = File::Spec->$m(@$args);
    print(($got eq $want ? "ok" : "NOT ok"), " $m(", show(@$args), ") -> '$got'\n");
}

print "splitdir: ", show(splitdir("/a/b//c/")), " | ", show(splitdir("")), " | ", show(splitdir("x")), "\n";
print "splitpath: ", show(splitpath("/a/b/c")), " | ", show(splitpath("/a/..")), " | ",
    show(splitpath("c")), " | ", show(splitpath("/d/e", 1)), " | ", show(splitpath("a/.")), "\n";
print "constants: ", show(curdir(), updir(), rootdir(), devnull(), case_tolerant()), "\n";
print "no_upwards: ", show(no_upwards(".", "..", "...", ".x", "a")), "\n";
print "absolute: ", show(map { file_name_is_absolute($_) ? 1 : 0 } "/x", "x", "", "./x", "//"), "\n";
{
    local $ENV{PATH} = "/bin::/usr/bin:";
    print "path: ", show(path()), "\n";
}
print "tmpdir: ", (-d tmpdir() ? "a directory" : "missing"), "\n";

# relative names against the current directory
chomp(my $cwd = `pwd`);
print "rel2abs cwd: ", (rel2abs("z") eq "$cwd/z" ? "ok" : "NOT ok " . rel2abs("z")), "\n";
print "abs2rel cwd: ", show(abs2rel("$cwd/q/r"), abs2rel("q", "q/r"), abs2rel($cwd), abs2rel("a", "../b")), "\n";
(my $last = $cwd) =~ s{.*/}{};
print "abs2rel above cwd: ", (abs2rel("a", "..") eq "$last/a" ? "ok" : "NOT ok"), "\n";
print "method inherited: ", (File::Spec->can('canonpath') == File::Spec::Unix->can('canonpath') ? "yes" : "no"), "\n";
