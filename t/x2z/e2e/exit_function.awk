# exit inside a function called from the record code: END still runs
function check(v) { if (v > 2) { print "stop at " v; exit 4 } return v * 10 }
{ print check($1) }
END { print "end after " NR }
