-- The same work with Lua 5.4's string.pack, in chunks (it takes at most
-- 255-ish arguments per call comfortably).
local n = tonumber(arg[1]) or 1000000
local t0 = os.clock()
local parts, chunk = {}, {}
for i = 1, n do
  chunk[#chunk + 1] = string.pack(">I4", i)
  if #chunk == 4096 then parts[#parts + 1] = table.concat(chunk); chunk = {} end
end
parts[#parts + 1] = table.concat(chunk)
local b = table.concat(parts)
local t1 = os.clock()
local count, pos = 0, 1
while pos <= #b do
  local _, nextpos = string.unpack(">I4", b, pos)
  count = count + 1
  pos = nextpos
end
local t2 = os.clock()
print(string.format("pack N* of %d values: %.3f s (%d bytes); unpack: %.3f s (%d values)",
  n, t1 - t0, #b, t2 - t1, count))
