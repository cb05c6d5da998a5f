use utf8;
no warnings;
# subjects holding malformed UTF-8 (lone continuation bytes) are still
# scanned forwards: every match ends
my @cases = (
    ['(?:αβ|αγ)δ', 'αβδ (�γδ αδ'],
    ['α.?δ', '(��γδ αγδ'],
    ['[αγ]{2}δ', '��δ αγδ'],
    ['(?:ab|ac)d', '��d acd ��'],
    ['γδ$', '�γδ'],
);
for my $c (@cases) {
    my ($p, $s) = @$c;
    my @m;
    push @m, "$-[0]-$+[0]" while $s =~ /$p/g;
    print scalar(@m), ": @m\n";
}
