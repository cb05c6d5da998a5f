{ f = $1 ".txt"; print $2 > f; printf("%d\n", NR) | "sort -n" }
END { close(f); close("sort -n") }
