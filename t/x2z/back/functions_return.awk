function h(v) {
    return v; myreturn = 1
}

function k(w) { return w * 2 }

BEGIN { print h(1), k(2) }
