{ print > "out.txt"; print $1, $2 > "out.txt"; printf "%s\n", $1 >> "log" }
{ print | "sort"; print "it's" > "it's" }
