# Writes LINES lines of words drawn with a skewed distribution from a
# made-up vocabulary; a fixed generator so every run gets the same text.
function rnd() { seed = (seed * 16807) % 2147483647; return seed / 2147483647 }
BEGIN {
    seed = 20261227
    split("ka lo mi ne ru sa te vo zi ba de fu go hi ju", syl, " ")
    nv = 6000
    for (i = 1; i <= nv; i++) {
        w = ""
        k = 1 + int(rnd() * 4)
        for (j = 0; j < k; j++) w = w syl[1 + int(rnd() * 15)]
        if (rnd() < 0.1) w = toupper(substr(w, 1, 1)) substr(w, 2)
        vocab[i] = w
    }
    for (l = 0; l < LINES; l++) {
        n = 4 + int(rnd() * 12)
        line = ""
        for (j = 0; j < n; j++) {
            r = rnd()
            line = line (j ? " " : "") vocab[1 + int(nv * r * r * r)]
        }
        print line
    }
}
