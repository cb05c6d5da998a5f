local Counter = {}
Counter.__index = Counter
function Counter.new(step) return setmetatable({n = 0, step = step}, Counter) end
function Counter:bump() self.n = self.n + self.step end
local c = Counter.new(3)
for i = 1, 1000000 do c:bump() end
print(c.n)
