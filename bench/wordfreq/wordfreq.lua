local c = {}
for line in io.lines(arg[1]) do
  for w in line:gmatch("%S+") do c[w] = (c[w] or 0) + 1 end
end
local k = {}
for w in pairs(c) do k[#k+1] = w end
table.sort(k, function(a, b) if c[a] ~= c[b] then return c[a] > c[b] end return a < b end)
for i = 1, 5 do print(k[i], c[k[i]]) end
