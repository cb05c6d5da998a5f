use feature 'switch';
sub classify {
  my $x = shift;
  my @out;
  given ($x) {
    when (undef)      { push @out, "undef" }
    when ([1, 2, 3])  { push @out, "small"; continue }
    when (2)          { push @out, "two" }
    when (qr/^a/)     { push @out, "a-word" }
    when ($_ > 100)   { push @out, "big" }
    default           { push @out, "other" }
  }
  push @out, "after";
  return "@out";
}
print classify($_), "\n" for 1, 2, "abc", 500, "zz";
print classify(undef), "\n";

# when inside foreach: end of a when block goes on with the next item
my @seen;
for (1 .. 5) {
  when (2) { push @seen, "two" }
  when ([3, 4]) { push @seen, "3or4" }
  push @seen, $_;
}
print "@seen\n";

# break leaves given early; statements after it do not run
given (1) {
  print "in given\n";
  break;
  print "not reached\n";
}
# the topic is a copy in a lexical $_
our $_ = "outer";
my $v = 10;
given ($v) { $_ = 11; print "inner $_\n" }
print "v $v, global $main::_\n";

# given yields nothing; nesting
given ("x") {
  given ("y") { when ("y") { print "inner y\n" } }
  when ("x") { print "outer x\n" }
}

# loop controls across given/when
for my $i (1 .. 3) {
  given ($i) {
    when (2) { next }
    default { print "i=$i\n" }
  }
}
print eval { break; 1 } ? "" : $@;
print eval { continue; 1 } ? "" : $@;
print eval { for (1) { break } 1 } ? "" : $@;
print eval { when ("outer") { } 1 } ? "" : $@;
print eval { for my $x (1) { when ("outer") { } } 1 } ? "" : $@;
# die inside when unwinds
my $r = eval { given (1) { when (1) { die "boom\n" } } 1 };
print "died: $@";
given (5) { when (5) { print "five\n" } default { print "other\n" } }
