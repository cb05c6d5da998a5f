{ s += $2; t += $3 }
END { printf "%d %d %d\n", NR, s, t }
