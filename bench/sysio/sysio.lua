-- the same two copies as sysio.z (Lua has no unbuffered reads: both use
-- its buffered files, 64 KB then 4 KB at a time)
local src, dst = arg[1], arg[2]
local i = assert(io.open(src, "rb"))
local o = assert(io.open(dst, "wb"))
while true do
  local b = i:read(65536)
  if not b then break end
  o:write(b)
end
i:seek("set", 0)
o:seek("set", 0)
while true do
  local b = i:read(4096)
  if not b then break end
  o:write(b)
end
i:close()
o:close()
