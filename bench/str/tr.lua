-- The same work as tr.z with string.upper (one pass in C) and gsub to count.
local s = string.rep("the quick brown fox jumps over the lazy dog ", 2325582)
local _, n = string.gsub(s, "%l", "")
s = string.upper(s)
local _, o = string.gsub(s, "O", "")
print(#s, n, o)
