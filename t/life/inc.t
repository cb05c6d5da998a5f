# @INC: the environment's directories, -I, -T, and an interpreter copied
# into another tree, which looks for its library beside itself.
my $show = q{-e 'print join(",", @INC), "\n"'};
delete @ENV{qw(ZARN5LIB ZARNLIB ZARN5OPT)};
my $std = `$^X $show`;
chomp $std;
my @std = split /,/, $std;
print scalar(@std), " entries, last '$std[-1]'\n";
print $std[3] =~ m{/lib/zarn5/5\.12\.2$} ? "ok" : "not ok [$std[3]]", " - library last before '.'\n";
sub rest { my $s = shift; chomp $s; $s =~ s/\Q$std\E$/STD/ or $s =~ s/\Q$std[0]\E.*\Q$std[3]\E/STD-WITHOUT-DOT/; $s }
print rest(`env ZARN5LIB=/a:/b ZARNLIB=/c $^X $show`), "\n";
print rest(`env ZARN5LIB=/a::/b $^X $show`), "\n";
print rest(`env ZARNLIB=/c $^X $show`), "\n";
print rest(`env ZARN5LIB=/a $^X -I/x -I/y $show`), "\n";
print rest(`env ZARN5LIB=/a $^X -T -I/x $show`), "\n";
print rest(`env ZARN5OPT='-I/opt -w' $^X $show`), "\n";

# a copy of the interpreter under DIR/bin looks in DIR/lib
my $dir = "/tmp/zarn-life-inc-$$";
mkdir $dir; mkdir "$dir/bin";
system('cp', $^X, "$dir/bin/zarn") == 0 or die "cp failed";
my $moved = `$dir/bin/zarn $show`;
$moved =~ s/\Q$dir\E/DIR/g;
print $moved;
# and loads its modules from there: the library tree linked in beside it
mkdir "$dir/lib"; mkdir "$dir/lib/zarn5";
symlink($std[3], "$dir/lib/zarn5/5.12.2") or die "symlink: $!";
my $loaded = `$dir/bin/zarn -e 'require strict; print \$INC{"strict.zm"}, "\n"'`;
$loaded =~ s/\Q$dir\E/DIR/g;
print "strict from $loaded";
# started through a link elsewhere, it still finds the tree it lives in
mkdir "$dir/elsewhere";
symlink("$dir/bin/zarn", "$dir/elsewhere/zarn") or die "symlink: $!";
my $linked = `$dir/elsewhere/zarn -e 'print \$INC[0], "\n"'`;
$linked =~ s/\Q$dir\E/DIR/g;
print "through a link: $linked";
system('rm', '-rf', $dir);
