format FOO =
x
.
format FOO =
y
.
format STDOUT =
.
format =
.
