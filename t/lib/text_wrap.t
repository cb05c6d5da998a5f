# Text::Wrap: wrap, fill, $columns, $huge, separators and tabs
use strict;
use warnings;
use Text::Wrap qw(wrap fill $columns $huge);

sub show { my $s = shift; $s =~ s/\t/<TAB>/g; $s =~ s/\n/\$\n/g; print "$s|\n---\n" }

my $text = "The quick brown fox jumps over the lazy dog and keeps running";
$columns = 20;
show(wrap("", "", $text));                  # lines of at most 19 characters
show(wrap("> ", "  ", $text));
show(wrap("", "", "a", "b", "c ", "d"));    # pieces are joined with spaces
show(wrap("", "", "line one\nline two\n\nafter a blank\n"));
show(wrap("", "", "keeps  inner   spacing"));
show(wrap("", "", ""));
show(wrap("   ", "", ""));
show(wrap("", "", "exactly nineteen ch next"));

# a word longer than the line
my $long = "a supercalifragilisticexpialidocious word";
show(wrap("", "", $long));
$huge = 'overflow';
show(wrap("", "", $long));
$huge = 'die';
eval { wrap("", "", $long) };
print "die: ", ($@ =~ /^couldn't wrap 'supercalifragilisticexpialidocious word' at / ? "croaks" : "no: $@"), "\n";
$huge = 'wrap';
show(wrap("", "", "x" x 45));

# tabs count to the next multiple of eight; leading spaces become tabs again
show(wrap("\t", "", "tabbed start of a paragraph here"));
$columns = 30;
show(wrap("        ", "        ", "eight spaces of indent on every line"));
{
    local $Text::Wrap::unexpand = 0;
    show(wrap("        ", "", "eight spaces stay spaces"));
}
{
    local $Text::Wrap::separator = "<BR>";
    show(wrap("", "", "one two three four five six seven eight"));
    local $Text::Wrap::separator2 = "<SOFT>";
    show(wrap("", "", "one two three four five six seven\neight"));
}
{
    local $Text::Wrap::break = '[\s,]';
    show(wrap("", "", "alpha,beta,gamma,delta,epsilon,zeta"));
}
$columns = 1;
{
    my @w;
    local $SIG{__WARN__} = sub { push @w, @_ };
    show(wrap("", "", "ab c"));
    s/ at .*//s for @w;
    print "warned: @w; columns now $columns\n";
    no warnings 'Text::Wrap';
    @w = ();
    $columns = 0;
    wrap("", "", "x");
    print "silenced: ", scalar(@w), "\n";
}
$columns = 20;

# fill: paragraphs start after a newline followed by whitespace
show(fill("", "", "para one is here and\nlong enough to wrap\n  para   two"));
show(fill("  ", "", "first para\n\tsecond para"));
