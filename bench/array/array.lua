-- The Lua equivalent of array.z: fill a million-element table, sum it,
-- reverse it in place.
local a = {}
for i = 1, 1000000 do a[#a + 1] = i end
local s = 0
for _, v in ipairs(a) do s = s + v end
local i, j = 1, #a
while i < j do a[i], a[j] = a[j], a[i]; i = i + 1; j = j - 1 end
print(s .. " " .. a[1])
