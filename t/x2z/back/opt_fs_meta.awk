{ n = split($0, a); print $2, n }
