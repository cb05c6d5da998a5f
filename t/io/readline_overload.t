# <$obj> on an object whose class overloads "<>"
package Counter;
use overload '<>' => sub { my $s = shift; $s->{i} < $s->{n} ? $s->{i}++ : undef },
             'bool' => sub { 1 };
sub new { my ($c, $n) = @_; bless { i => 0, n => $n }, $c }

package Plain;
sub new { bless {}, shift }

package main;
my $c = Counter->new(3);
while (defined(my $x = <$c>)) { print "lexical $x\n" }

$c = Counter->new(2);
while (<$c>) { print "topic $_\n" }

$c = Counter->new(5);
my %h; $h{k} = <$c>; $h{k} = <$c>;
print "element $h{k}\n";
my @a = <$c>;
print "list [@a]\n";
print "scalar ", scalar(<$c>), "\n";

# an object without the overload is still a handle name
my $p = Plain->new;
my $r = eval { my $l = <$p>; 1 };
print "plain object read: ", (defined $r ? "no error" : "error"), "\n";
