-- The same work as join.z with table.concat.
local a = {}
for i = 0, 999999 do a[#a + 1] = tostring(i) end
local t = 0
for _ = 1, 10 do t = t + #table.concat(a, ",") end
print(t)
