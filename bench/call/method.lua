-- The Lua equivalent of method.z.
local Counter = {}
Counter.__index = Counter
function Counter.new() return setmetatable({n = 0}, Counter) end
function Counter:bump() self.n = self.n + 1 end
local c = Counter.new()
for i = 1, 1000000 do c:bump() end
print(c.n)
