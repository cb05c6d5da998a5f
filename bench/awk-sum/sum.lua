-- The field sum of sum.awk, for comparison.
local n, s, t = 0, 0, 0
local f = arg[1] and io.open(arg[1]) or io.stdin
for line in f:lines() do
  local i, fld = 0, {}
  for w in line:gmatch("%S+") do i = i + 1; fld[i] = w end
  n = n + 1
  s = s + (tonumber(fld[3]) or 0)
  t = t + (tonumber(fld[5]) or 0)
end
print(string.format("%d %d %d", n, s, t))
