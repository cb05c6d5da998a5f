# File::Basename: fileparse with suffix patterns, basename, dirname
use strict;
use warnings;
use File::Basename;

# path, suffix patterns => base, dir, suffix
my @parse = (
    ["/usr/lib/libc.so", [qr/\.[^.]*/],    "libc", "/usr/lib/", ".so"],
    ["/x/y.tar.gz",      [".gz", '\.tar'], "y", "/x/", ".tar.gz"],
    ["/x/y.tar.gz",      ['\.tar', ".gz"], "y.tar", "/x/", ".gz"],
    ["lib/",             [],               "", "lib/", ""],
    ["plain",            [],               "plain", "./", ""],
    ["",                 [],               "", "./", ""],
    ["../x",             [],               "x", "../", ""],
    ["a/b.c\n",          ['\.c\n'],        "b", "a/", ".c\n"],
    ["/a/.profile",      [qr/\..*/],       "", "/a/", ".profile"],
);
for my $c (@parse) {
    my ($path, $suf, @want) = @$c;
    my @got = fileparse($path, @$suf);
    my $ok = join("\0", @got) eq join("\0", @want) ? "ok" : "NOT ok";
    (my $show = $path) =~ s/\n/\\n/g;
    print "$ok fileparse '$show' -> ", join("|", map { (my $x = $_) =~ s/\n/\\n/g; $x } @got), "\n";
}
print "scalar: ", scalar(fileparse("/x/y.c", '\.c')), "\n";

# path => basename, dirname (shell conventions)
my @names = (
    ["/usr/lib/",  "lib", "/usr"],
    ["/usr/lib",   "lib", "/usr"],
    ["a",          "a",   "."],
    ["a/",         "a",   "."],
    ["/",          "/",   "/"],
    ["//",         "/",   "/"],
    ["a//b//",     "b",   "a"],
    ["/a",         "a",   "/"],
    ["..",         "..",  "."],
    ["../..",      "..",  ".."],
    ["",           "",    "."],
);
for my $c (@names) {
    my ($path, $b, $d) = @$c;
    my ($gb, $gd) = (basename($path), dirname($path));
    print(($gb eq $b && $gd eq $d ? "ok" : "NOT ok"), " '$path' -> '$gb' '$gd'\n");
}

# basename suffixes are literal strings, not patterns
print "basename suffix: ", join(" ", basename("foo.c", ".c"), basename("fooxc", ".c"),
    basename(".c", ".c"), basename("a.b.c", ".b"), basename("/d/x.h/", ".h")), "\n";

print "fstype: ", fileparse_set_fstype("MSDOS"), " ", fileparse_set_fstype("Unix"), "\n";
eval { fileparse(undef) };
print "undef: ", $@ =~ /^fileparse\(\): need a valid pathname at / ? "croaks\n" : "no: $@\n";
