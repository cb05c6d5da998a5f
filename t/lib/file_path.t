# File::Path: make_path/mkpath and remove_tree/rmtree, old and new interfaces
use strict;
use warnings;
use File::Path qw(mkpath rmtree make_path remove_tree);

my $base = "/tmp/zarn_file_path.$$";
sub rel { my @r = map { my $x = $_; $x =~ s/\Q$base\E/B/g; $x } @_; "@r" }
sub touch { for (@_) { open my $fh, '>', $_ or die "$_: $!"; print $fh "x"; close $fh } }
sub errs { my $e = shift; join "; ", map { my ($k, $v) = %$_; rel($k) . " => $v" } @$e }

my @made = make_path("$base/a/b/c", "$base/a/x/", "", {mode => 0750});
print "make_path: ", rel(@made), "\n";
printf "mode: %o\n", (stat "$base/a/b")[2] & 0777 & ~umask;
print "existing: ", scalar(make_path("$base/a/b/c", "$base/a/b/c/")), "\n";

touch("$base/file", "$base/a/b/c/f1", "$base/a/x/f2");
make_path("$base/file/sub", "$base/d1", {error => \my $err});
print "error list: ", errs($err), "\n";
make_path("$base/d2", {error => \$err});
print "no errors: ", scalar(@$err), "\n";
eval { make_path("$base/file/sub") };
(my $e = $@) =~ s/ at \S+ line \d+\.\n//;
print "croaks: ", rel($e), "\n";

# old interface: [paths], verbose, mode
my @old = mkpath(["$base/o1", "$base/o2/deep"], 0, 0700);
print "mkpath old: ", rel(@old), "\n";
printf "old mode: %o\n", (stat "$base/o1")[2] & 0777;
print "mkpath list: ", rel(mkpath("$base/l1", "$base/l2", "$base/l3")), "\n";
my $out;
{
    local *STDOUT;
    open STDOUT, '>', \$out or die;
    mkpath("$base/v1/v2", 1);
    close STDOUT;
}
print "verbose: ", rel(split /\n/, $out), "\n";

symlink "$base/a", "$base/link" or print "no symlink: $!\n";
my $n = remove_tree("$base/link", {result => \my $res});
print "symlink removed, target kept: $n ", rel(@$res), " ", (-d "$base/a/b/c" ? "kept" : "LOST"), "\n";

$n = remove_tree("$base/a", {result => \$res});
print "remove_tree: $n ", rel(sort @$res), "\n";
print "nothing there: ", remove_tree("$base/none", "$base/a"), "\n";
$n = remove_tree("$base/o2", {keep_root => 1});
print "keep_root: $n ", (-d "$base/o2" ? "root kept" : "root gone"), " ", (-e "$base/o2/deep" ? "child kept" : "child gone"), "\n";
print "file: ", remove_tree("$base/file"), "\n";
$n = rmtree(["$base/o1", "$base/o2"], 0, 1);
print "rmtree old: $n\n";
$n = rmtree($base, {error => \$err});
print "rmtree all: $n, errors ", scalar(@$err), ", ", (-e $base ? "still there" : "gone"), "\n";
