#!/usr/bin/awk -f
#!/usr/local/bin/awk
# a comment line
FNR == 1 { print FILENAME, ARGV[0], ARGV[1], ARGC }   # trailing comment
{ OFS = "-"; ORS = "\n"; print NR, OFMT, SUBSEP }
