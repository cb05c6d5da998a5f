-- The Lua equivalent of calls.z.
local function one() return 1 end
local s = 0
for i = 1, 1000000 do s = s + one() end
print(s)
