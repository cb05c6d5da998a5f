# $/ modes on reads, and $. line counting.
my $text = "one\ntwo\n\n\n\nthree\nfour\n\nfive";
sub show { my ($tag, @r) = @_; print "$tag: ", join("|", map { my $s = $_; $s =~ s/\n/\\n/g; $s } @r), "\n" }
my $file = "/tmp/zarn-records-$$.txt";
open(my $out, '>', $file) or die "create: $!"; print $out $text; close $out;
END { unlink $file if defined $file }
sub reader { open(my $fh, '<', $file) or die "open: $!"; $fh }
my $fh = reader();
show("newline", <$fh>);
print "lines: $.\n";
{ local $/; $fh = reader(); show("undef", <$fh>); }
{ local $/ = ""; $fh = reader(); show("paragraph", <$fh>); print "para count: $.\n"; }
{ local $/ = "\n\n"; $fh = reader(); show("double", <$fh>); }
{ local $/ = "o"; $fh = reader(); show("char", <$fh>); }
{ local $/ = \4; $fh = reader(); show("record 4", <$fh>); }
{ local $/ = \"3"; $fh = reader(); show("record str", <$fh>); }
print "restored: ", ($/ eq "\n" ? "ok" : "not ok"), "\n";
# chomp follows $/
{ local $/ = "xx"; my $s = "abcxxxx"; my $n = chomp $s; print "chomp xx: $s $n\n"; }
{ local $/ = ""; my $s = "abc\n\n\n"; my $n = chomp $s; print "chomp para: $s $n\n"; }
# $. follows the last handle read, and is per handle
$fh = reader();
my $other = reader();
<$fh> for 1..3;
<$other>;
print "dot other: $.\n";
<$fh>;
print "dot fh: $.\n";
$. = 10;
<$fh>;
print "dot assigned: $.\n";
close $fh;
print "after close: ", (defined $. ? "[$.]" : "undef"), "\n";
