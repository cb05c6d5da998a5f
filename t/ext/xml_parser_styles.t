# The Debug and Objects styles of XML::Parser, loaded when first named:
# Debug traces the events on standard error, Objects builds a tree of
# objects blessed into classes named after the elements.
use XML::Parser;
sub E { my $e = $@; $e =~ s/ at \S+ line \d+\.\n\z/\n/; $e }

# Debug: the path of open elements, attributes in order, text escaped
XML::Parser->new(Style => 'Debug')->parse(
    qq{<?xml version='1.0'?><a x='1' y="&lt;q&gt;"><!--note-->hi<b>\xc3\xa9\t</b><?pi some data?>}
  . qq{<![CDATA[<raw>]]><c/></a>});

# Objects: attributes and Kids; adjacent text and entities join into one
# Characters object; the package is the caller's unless Pkg names one
sub show {
    my ($o, $depth) = @_;
    my @attrs = map { "$_=$o->{$_}" } sort grep { $_ ne 'Kids' } keys %$o;
    print "  " x $depth, ref($o), @attrs ? " @attrs" : "", "\n";
    show($_, $depth + 1) for @{$o->{Kids} || []};
}
my $tree = XML::Parser->new(Style => 'Objects', Pkg => 'Doc')
    ->parse("<r a='1' b='2'>x<c>y</c>z&amp;w<![CDATA[!]]><c/></r>");
print scalar(@$tree), " top-level object\n";
show($_, 0) for @$tree;
print ref(XML::Parser->new(Style => 'Objects')->parse("<top/>")->[0]), "\n";

# the Init, End and Final handlers of the style, with the program's own
# Start handler taking the style's place
my $p = XML::Parser->new(Style => 'Objects', Pkg => 'D', Handlers => { Start => sub { print "own start $_[1]\n" } });
my $t = $p->parse("<q><w/></q>");
print scalar(@$t), " objects when Start is the program's\n";

# a style of the program's own package, and an unknown one
{ package My::Style; sub _handlers { (Start => sub { print "my style: $_[1]\n" }) } }
XML::Parser->new(Style => 'My::Style')->parse("<z/>");
eval { XML::Parser->new(Style => 'Nosuch') }; print E();
eval { XML::Parser->new(Style => 'No::Such::Style') }; print E();
