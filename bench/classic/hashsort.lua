-- A large hash built, walked with each and keys, its keys sorted by value
-- (ties by key), then plain sorts of its values as numbers and keys as strings.
local n = tonumber(arg[1]) or 200000
local h = {}
for i = 1, n do h["w" .. (i * 7919 % 1000003)] = i % 1000 end
local s = 0
for k, v in pairs(h) do s = s + v end
local keys, vals = {}, {}
for k, v in pairs(h) do s = s + #k; keys[#keys + 1] = k; vals[#vals + 1] = v end
local by = {}
for i = 1, #keys do by[i] = keys[i] end
table.sort(by, function(a, b) local x, y = h[a], h[b]; if x ~= y then return x > y end return a < b end)
table.sort(vals)
table.sort(keys)
print(s .. " " .. by[1] .. " " .. by[#by] .. " " .. vals[101] .. " " .. vals[#vals] .. " " .. keys[1] .. " " .. keys[#keys])
