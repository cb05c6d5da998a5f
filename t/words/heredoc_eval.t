eval "print <<EOT;\nin eval\nEOT\nprint qq{after\\n};\n";
print $@ if $@;
eval "print <<A, <<B;\none\nA\ntwo\nB\n";
$_ = "aXb";
eval 's/X/<<E/e;
zz
E
print;';
print $@ if $@;
eval "print <<EOT;\nno end\n";
print $@;
