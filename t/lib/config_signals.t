# Config's signal lists are the core's table: every number 0 .. NSIG-1 by
# name, then the aliases; %SIG knows each name, and the numbers are the
# ones kill and the signal handlers use
use Config;
my @name = split ' ', $Config{sig_name};
my @num = split ' ', $Config{sig_num};
print "lists: ", scalar(@name), " names, ", scalar(@num), " numbers\n";
my $n = 0;
$n++ while $n < @num && $num[$n] == $n;
print "numbered in order: 0 .. ", $n - 1, " first: $name[0]\n";
print "aliases: ", join(" ", map { "$name[$_]=$num[$_]" } $n .. $#name), "\n";
my %by_name;
@by_name{@name} = @num;
print "some: ", join(" ", map { "$_=$by_name{$_}" } qw(HUP INT KILL USR1 PIPE CHLD RTMIN RTMAX)), "\n";
my @unknown = grep { $_ ne "ZERO" && !exists $SIG{$_} } @name[0 .. $n - 1];
print "names %SIG lacks: ", (@unknown ? "@unknown" : "none"), "\n";
# a handler set through a name from the list catches that number
$SIG{$name[10]} = sub { print "caught $_[0]\n" };
kill $num[10], $$;
