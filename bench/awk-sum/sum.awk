{ n++; s += $3; t += $5 }
END { printf "%d %d %d\n", n, s, t }
