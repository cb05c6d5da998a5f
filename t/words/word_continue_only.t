# A character that may go on a word but cannot begin one (a middle dot, a
# combining mark) where a word would start is reported as unrecognized: the
# word scan takes nothing there, and reading again from the same place
# would never end.  (The comment makes each source UTF-8.)
binmode STDOUT, ":utf8";
for my $src ("1 \x{b7}b", "foo \x{301}x", "print \x{b7};", "\x{b7}", "my \$a\x{b7}b") {
    my $ok = eval "use utf8; no warnings; $src; 1 # \x{100}\n";
    my ($err) = split /\n/, $@;
    $err =~ s/ at \(eval \d+\).*//;
    print defined $ok ? "compiled\n" : "$err\n";
}
print "done\n";
