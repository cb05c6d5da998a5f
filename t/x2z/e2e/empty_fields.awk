# $NF and $(0) of records with no fields are the record; blanks at the
# ends of a record make no fields
function show(s) { return "<" s ">" }
{ print NF, show($NF), show($(0)), "[" $NF "]" }
