-- The Lua equivalent of objects.z.
local Point = {}
Point.__index = Point
function Point.new(x, y) return setmetatable({ x = x, y = y }, Point) end
function Point:getx() return self.x end
local t = 0
for i = 1, 500000 do
  local p = Point.new(i, i + 1)
  t = t + p:getx()
end
print(t)
