local from = 'ACGTUMRWSYKVHDBNacgtumrwsykvhdbn'
local to = 'TGCAAKYWSRMBDHVNTGCAAKYWSRMBDHVN'
local map = {}
for i = 1, #from do map[from:sub(i, i)] = to:sub(i, i) end
local write = io.write

local function flush(head, parts)
    if not head then return end
    write(head, "\n")
    local r = table.concat(parts):reverse():gsub('.', map)
    for i = 1, #r, 60 do write(r:sub(i, i + 59), "\n") end
end

local head, parts = nil, {}
for line in io.lines(arg[1]) do
    if line:sub(1, 1) == '>' then
        flush(head, parts)
        head, parts = line, {}
    else
        parts[#parts + 1] = line
    end
end
flush(head, parts)
