local f = assert(io.open(arg[1]))
for line in f:lines() do
    if line:sub(1, 6) == '>THREE' then break end
end
local parts = {}
for line in f:lines() do
    if line:sub(1, 1) == '>' then break end
    parts[#parts + 1] = line
end
f:close()
local seq = table.concat(parts):upper()
local n = #seq

local function freqs(k)
    local t = {}
    local sub = string.sub
    for i = 1, n - k + 1 do
        local s = sub(seq, i, i + k - 1)
        t[s] = (t[s] or 0) + 1
    end
    return t
end
for _, k in ipairs({1, 2}) do
    local t = freqs(k)
    local total = n - k + 1
    local keys = {}
    for s in pairs(t) do keys[#keys + 1] = s end
    table.sort(keys, function(a, b)
        if t[a] ~= t[b] then return t[a] > t[b] end
        return a < b
    end)
    for _, s in ipairs(keys) do
        io.write(string.format("%s %.3f\n", s, 100 * t[s] / total))
    end
    io.write("\n")
end
for _, s in ipairs({'GGT', 'GGTA', 'GGTATT', 'GGTATTTTAATT', 'GGTATTTTAATTTATAGT'}) do
    local t = freqs(#s)
    io.write(t[s] or 0, "\t", s, "\n")
end
