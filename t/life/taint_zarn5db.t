# An inherited ZARN5DB is program text from outside: -d runs it normally,
# but not under -T, where the standard debugger loads instead
$ENV{ZARN5DB} = 'BEGIN { print "from the environment\n"; exit 0 }';
print "plain: ", `$^X -d -e 1 </dev/null 2>&1`;
my $out = `$^X -T -d -e 'print "program ran\n"' </dev/null 2>&1`;
print "taint: ", ($out =~ /from the environment/ ? "ran it" : "ignored it"), "\n";
