-- The Lua equivalent of subst.z (patterns without magic characters).
local line = string.rep("the quick brown fox jumps over the lazy dog, ", 8)
local t = 0
for _ = 1, 50000 do
  local a = line:gsub("o", "0")
  local b = line:gsub(", ", ";")
  local c = line:gsub("the", "THE THE")
  t = t + #a + #b + #c
end
print(t)
