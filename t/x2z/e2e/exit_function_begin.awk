# exit inside functions called from BEGIN and then END
function quit(where) { print "quit in " where; exit 2 }
BEGIN { print "begin"; quit("begin"); print "not here" }
{ print "no records are read" }
END { print "end"; quit("end"); print "not here either" }
