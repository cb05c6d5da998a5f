print "before\n";

=head1 NAME

print "inside\n";

=cutting is not the end

print "still inside\n";

=cut
print "after\n";
# line 200 "moved.zl"
warn "here";
