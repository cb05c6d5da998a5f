-- The same work as str.z: a 10 MB string built from formatted pieces (a
-- table and concat: Lua strings are immutable, repeated .. is quadratic),
-- then scanned with string.find and sub, and one letter counted.
local parts = {}
for i = 0, 999999 do
    parts[#parts + 1] = string.format("%06d-abc", i)
end
local s = table.concat(parts)
local found, pos = 0, 1
while true do
    local p = string.find(s, "99-", pos, true)
    if not p then break end
    found = found + 1
    pos = p + 1
end
local hits = 0
for j = 1, #s, 1000 do
    if string.sub(s, j, j + 2) == "000" then hits = hits + 1 end
end
local _, a = string.gsub(s, "a", "a")
print(#s, found, hits, a)
