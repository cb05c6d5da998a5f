# The space read after `use VERSION` or after next/last/redo (to see
# whether a label follows) may run over lines and comments: lexing goes on
# after it, so nothing it read is lost or counted twice.
use 5
# a comment read while looking past the version,
# long enough that the line buffer has to grow to hold it all: xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx
;
print "after use VERSION: line ", __LINE__, "\n";

for my $i (1, 2) {
    next
    # the modifier on a later line
    if $i == 1;
    print "next if, on later lines: $i at line ", __LINE__, "\n";
}
for (1) {
    last

    unless 0;
    print "not reached\n";
}
OUTER: for my $i (1, 2) {
    for (1) {
        next
        OUTER;
    }
    print "not reached\n";
}
print "done at line ", __LINE__, "\n";
