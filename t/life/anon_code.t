# Anonymous subs kept in lexicals name package variables and subs; full
# destruction must still free the whole symbol table (run again by
# full_destruction.py, which counts the heads left).
package TA;
sub TIEARRAY { my ($c, $log) = @_; bless { log => $log }, $c }
sub CLEAR { push @{ $_[0]{log} }, "clear" }
sub EXTEND { }
sub STORE { push @{ $_[0]{log} }, "store $_[1]=$_[2]" }
sub FETCHSIZE { 0 }
sub STORESIZE { }

package main;
my @log;
tie our @t, "TA", \@log;
my $run = sub { @t = (1) };
$run->() for 1 .. 3;
print "@log[0, 1]; ", scalar(@log), " calls\n";

our @plain;
my $fill = sub { @plain = (1, 2) };
$fill->();
print "plain @plain\n";

# never called: the prototype alone names the glob
my $unused = sub { our %never; TA::CLEAR() };

# nested: the inner one is made by the outer one's run
my $outer = sub { my $n = shift; sub { our $count += $n; $count } };
my $inner = $outer->(5);
$inner->() for 1 .. 2;
print "count $main::count\n";

# a named sub returning a closure over its own lexical
sub counter { my $c = 0; sub { our $last = ++$c } }
my $k = counter();
$k->() for 1 .. 4;
print "last $main::last\n";

# closures kept in lexical containers and in a package array, naming a sub
sub named { our $calls++ }
my @list = map { my $i = $_; sub { named(); our @h = ($i) } } 1 .. 3;
my %table = (a => sub { named() });
our @pkg = map { my $i = $_; sub { named(); $i } } 1 .. 2;
$_->() for @list, values %table, @pkg;
print "calls $main::calls h @main::h\n";
