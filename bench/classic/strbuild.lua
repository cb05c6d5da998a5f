local buf = {}
for i = 1, 1000000 do
    buf[#buf + 1] = '<' .. i .. ':' .. (i * 3 % 17) .. '>'
end
local s = table.concat(buf)
local parts = {}
local p = 0
while p + 6 <= #s do
    parts[#parts + 1] = s:sub(p + 1, p + 6)
    p = p + 97
end
local j = table.concat(parts, ',')
local _, digits = j:gsub('%d', '')
print(#s .. ' ' .. #parts .. ' ' .. #j .. ' ' .. digits .. ' ' .. s:sub(-24))
