function add(arr, key,   old) {
    old = arr[key]
    arr[key] = old + 1
    return old + 1
}
function max(a, b) {
    if (a > b)
        return a
    return b
}
function greet(name) {
    return "hi " name
    print "never"
}
{ add(count, $1); m = max(m, $2); print greet($1), max(1, 2) + 0 }
