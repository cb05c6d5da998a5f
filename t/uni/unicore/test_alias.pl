# an alias file for charnames_alias.t: name, character pairs
(
    smiley    => "WHITE SMILING FACE",
    sharp_s   => 0xDF,
    LF        => "U+000A",
);
