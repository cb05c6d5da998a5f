# Fcntl: the host's constants as inlined constant subs, the missing names,
# the export tags and the mode functions
use strict;
use Fcntl qw(:DEFAULT :flock :seek :mode);

my @v = (LOCK_EX|LOCK_NB, SEEK_END, O_RDONLY, O_CREAT, Fcntl::_S_IFMT());
print "values: @v\n";
print "more: ", join(" ", O_APPEND, O_NONBLOCK, Fcntl::O_DIRECTORY(), O_SYNC, F_GETLK, F_SETLK,
                     F_SETLKW, Fcntl::LOCK_MAND(), Fcntl::DN_MULTISHOT(), O_BINARY, O_TEXT), "\n";
print "seek: ", join(" ", SEEK_SET, SEEK_CUR, SEEK_END), " flock: ", join(" ", LOCK_SH, LOCK_EX, LOCK_NB, LOCK_UN), "\n";

# what constant() says, without croaking
my $u = "S_IFWHT\x{100}"; chop $u;
for my $name ("S_IFWHT", "FOO", "O_DIRECTORY", "o_creat", "O_CREATX", $u, "S_IFWHT\0", "\x{263a}") {
    my $r = Fcntl::constant($name);
    $r =~ s/\0/\\0/g;
    $r =~ s/\x{263a}/<smiley>/g;
    print "constant: $r\n";
}
print "long: ", length(Fcntl::constant("X" x 65536)), "\n";
eval { Fcntl::constant() }; print $@;
eval { Fcntl::constant(1, 2) }; print $@;

# the missing hash
my $m = $ExtUtils::Constant::ProxySubs::Missing{Fcntl};
print "missing: ", join(",", map { exists $m->{$_} ? 1 : 0 } qw(S_ISTXT S_IFWHT O_DIRECTORY O_BINARY)),
      " ", scalar(keys %$m), "\n";
print "missing names: ", join(" ", sort keys %$m), "\n";

# a missing name is a declaration: calling it croaks at the caller
eval { Fcntl::S_IFWHT() }; print $@;
eval { my $x = Fcntl::O_RAW(); }; print $@;
print "declared: ", defined(&Fcntl::S_IFWHT) ? 1 : 0, " proto '", prototype("Fcntl::S_IFWHT"), "'\n";
eval { Fcntl::NO_SUCH_THING() }; print $@;

# read-only values
my $r = \SEEK_END;
eval { $$r = 5 }; print $@;

# the mode functions on real files
my $dir = "/tmp/zarn_fcntl_$$";
mkdir $dir or die "mkdir: $!";
my $file = "$dir/f";
sysopen(my $fh, $file, O_WRONLY|O_CREAT|O_EXCL, 0640) or die "sysopen: $!";
print "excl again: ", (sysopen(my $fh2, $file, O_WRONLY|O_CREAT|O_EXCL) ? "opened" : "refused"), "\n";
print "flock: ", (flock($fh, LOCK_EX|LOCK_NB) ? 1 : 0), (flock($fh, LOCK_UN) ? 1 : 0), "\n";
close $fh;
symlink("f", "$dir/l") or die "symlink: $!";
my %modes = (dir => (stat $dir)[2], file => (stat $file)[2], link => (lstat "$dir/l")[2],
             null => (stat "/dev/null")[2]);
for my $k (sort keys %modes) {
    my $mode = $modes{$k};
    print "$k: ", join("", map { $_ ? 1 : 0 } S_ISDIR($mode), S_ISREG($mode), S_ISLNK($mode),
                       S_ISCHR($mode), S_ISBLK($mode), S_ISFIFO($mode), S_ISSOCK($mode)),
          sprintf(" type %o", S_IFMT($mode)), "\n";
}
printf "perms: %o %o %o\n", S_IMODE($modes{file}), S_IFMT(), S_IRWXU|S_IRGRP|S_IWGRP;
print "dot: ", S_ISDIR((stat ".")[2]), "\n";
unlink "$dir/l", $file;
rmdir $dir;

# tags and exports
{
    package T1; Fcntl->import();
    print "default: ", join(" ", map { defined &{"T1::$_"} ? 1 : 0 } qw(O_RDONLY F_GETFD FD_CLOEXEC LOCK_EX SEEK_SET)), "\n";
}
{
    package T2; Fcntl->import(':flock', ':seek');
    print "tags: ", join(" ", map { defined &{"T2::$_"} ? 1 : 0 } qw(LOCK_SH LOCK_UN SEEK_CUR O_RDONLY S_ISREG)), "\n";
}
print "mode tag: ", scalar(@{$Fcntl::EXPORT_TAGS{mode}}), "\n";
{
    local $SIG{__WARN__} = sub { print "warned: $_[0]" };
    eval { package T3; Fcntl->import('nonesuch') };
    print $@ ? "bad import refused\n" : "bad import accepted\n";
}
