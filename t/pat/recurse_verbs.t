# sub-pattern calls and the backtracking verbs: [pattern, subject] -> what matched
our ($REGMARK, $REGERROR);
my @cases = (
    # balanced parentheses through a group call and a whole-pattern call
    [qr/^(\((?:[^()]|(?1))*\))$/,          "(a(b)c)"],
    [qr/^(\((?:[^()]|(?1))*\))$/,          "(a(b c)"],
    [qr/^(\((?:[^()]|(?1))*\))$/,          "((()))"],
    [qr/\((?:[^()]++|(?R))*\)/,            "x(a(b)(c(d)))y"],
    # palindromes: the call sees its own captures, the caller keeps its own
    [qr/^((.)(?:(?1)|.?)\2)$/,             "racecar"],
    [qr/^((.)(?:(?1)|.?)\2)$/,             "abcdba"],
    # relative and named calls, definitions that match nothing by themselves
    [qr/(ab)(?-1)/,                        "xabab"],
    [qr/(?+1)(xy)/,                        "xyxy"],
    [qr/^(?&sum)$(?(DEFINE)(?<sum>(?&num)(?:\+(?&num))*)(?<num>\d+))/, "12+3+456"],
    [qr/^(?&sum)$(?(DEFINE)(?<sum>(?&num)(?:\+(?&num))*)(?<num>\d+))/, "12++3"],
    # (?(R1)...) is true only inside a call of group 1
    [qr/^(a(?(R1)b|(?1)))$/,               "aab"],
    [qr/^(a(?(R1)b|(?1)))$/,               "ab"],
    # (*ACCEPT) closes the open groups, or returns from the call it is in
    [qr/(a(b(*ACCEPT)x)y)/,                "zabc"],
    [qr/^(?1)(?1)c(?(DEFINE)(a(*ACCEPT)x))/, "aac"],
    # verbs change where the next attempt starts
    [qr/a(*COMMIT)b/,                      "acab"],
    [qr/a(*PRUNE)b/,                       "acab"],
    [qr/aaa(*SKIP)b|.c/,                   "aaac"],
    [qr/aaab|.c/,                          "aaac"],
    [qr/a(*SKIP:nomark)c|ab/,              "ab"],
    # (*THEN) goes to the next alternative, or acts as (*PRUNE) without one
    [qr/(?:a(*THEN)b|ac)/,                 "ac"],
    [qr/^(?:a(*THEN)b|a)c/,                "ac"],
    [qr/a+(*THEN)(?:x|ab)/,                "aaab"],
    [qr/a+(?:x|ab)/,                       "aaab"],
    [qr/x(*FAIL)|y/,                       "xy"],
);
for my $c (@cases) {
    my ($re, $s) = @$c;
    if ($s =~ $re) {
        my @g = map { defined $_ ? $_ : "-" } ($1, $2);
        print "$s: '$&' at $-[0] (1=$g[0] 2=$g[1])\n";
    } else {
        print "$s: no\n";
    }
}

# where attempts start: (*SKIP) after the run, (*SKIP:NAME) at the mark
for my $re (qr/aa(*MARK:m)a*(*SKIP:m)(*FAIL)/, qr/aa(*MARK:m)a*(*SKIP)(*FAIL)/,
            qr/aa(*MARK:m)a*(*FAIL)/, qr/a(*COMMIT)(*FAIL)/) {
    my @at;
    use re 'eval';
    "aaaaab" =~ /(?{ push @at, pos() })$re/;
    print "starts: @at\n";
}

# every match of a pattern, counted by a code block and (*FAIL)
my $count = 0;
"abc" =~ /\w+(?{ $count++ })(*FAIL)/;
print "substrings: $count\n";

# $REGMARK and $REGERROR after success and failure (anchored: whether
# later starts are tried is the optimiser's business)
for my $s ("ab", "ac") {
    my $ok = $s =~ /^(*MARK:x)a(*MARK:y)b/ ? "match" : "fail";
    print "$s $ok: REGMARK=", ($REGMARK ? $REGMARK : "false"),
        " REGERROR=", ($REGERROR ? $REGERROR : "false"), "\n";
}
# unanchored, the attempt the check text allows still runs and leaves a mark
"ac" =~ /(*MARK:x)a(*MARK:y)b/;
print "unanchored fail: REGERROR ", ($REGERROR =~ /^[xy]\z/ ? "names a mark" : "is $REGERROR"), "\n";
"ab" =~ /a(*PRUNE:here)c/;
print "named prune: REGERROR=$REGERROR\n";
"ab" =~ /a(*PRUNE)b/;
print "no mark: REGMARK=$REGMARK REGERROR=[$REGERROR]\n";
"ab" =~ /a(*PRUNE)c/;
print "no mark fails: REGMARK=[$REGMARK] REGERROR=$REGERROR\n";
"xay" =~ /(*MARK:m1)a(?{ print "mark seen by code: $REGMARK\n" })/;

# a call that does not move on is an error
for my $re ('(?R)', '((?1))', 'a|(?R)b', '((?2))((?1))') {
    eval { "b" =~ /$re/ };
    print "$re: $@";
}

# deep recursion runs on the matcher's own stack
my $deep = "(" x 2000 . ")" x 2000;
print "deep: ", ($deep =~ /^(\((?1)*\))$/ ? "yes" : "no"), "\n";
