local count, total = {}, 0
for line in io.lines(arg[1]) do
    for w in line:gmatch("%S+") do
        count[w] = (count[w] or 0) + 1
        total = total + 1
    end
end
local top = {}
for w in pairs(count) do top[#top + 1] = w end
table.sort(top, function(a, b)
    if count[a] ~= count[b] then return count[a] > count[b] end
    return a < b
end)
io.write(total, " words, ", #top, " distinct\n")
for i = 1, 20 do io.write(count[top[i]], " ", top[i], "\n") end
