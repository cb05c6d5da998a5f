-- Counts the lines of a file: the Lua equivalent of `while (<F>) { $n++ }`.
local n = 0
for _ in io.lines(arg[1]) do n = n + 1 end
print(n)
