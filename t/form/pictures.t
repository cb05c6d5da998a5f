# the field kinds of a declared format, run through write
our ($word, $num, $neg, $big, $text, $para, $hy) =
    ("closure", 3.14159, -2.5, 123456,
     "The quick brown fox jumps over the lazy dog again",
     "first\nsecond\nthird", "well-known self-made");
format STDOUT =
[@<<<<<] [@>>>>>] [@|||||] [@|||] [@<]
$word,   $word,   "mid",   "ab",  ""
[@###] [@.##] [@##.##] [@0##] [@##] [@#.#]
$num,  $num,  $neg,    7,     $big, 1e9
@*
$para
<@*>
"no newline"
^<<<<<<<<<<~
$text
^<<<<<<<<<<~
$text
~~  ^<<<<<<<<<<<<<<
    $text
~ never printed: ^<<<
$text
.
write;
print "left: [$text]\n";
$: = "-";
format HYPHEN =
~~^<<<<<
$hy
.
$~ = "HYPHEN";
write;
