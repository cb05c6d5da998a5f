# Braces on an argument line: the line's first brace is a block that may
# span lines, any other brace where a term goes is read as in other code.
my %h = (k => "v");
format STDOUT =
@<<< @<<< @<<< @<<<
"a", { b => 1 }->{b}, scalar(keys %{ {x => 1, y => 2} }), ${ \ "ref" }
@<<<<<<<<< @<<
{ join("+", map { $_ * 2 } 1, 2),
  { n => 7 }->{n} }
@<<<<<<<<<
  { "indented" }
@<< @<<
$h{k}, { %h }->{k}
.
write;
