local function bottom_up(depth)
    if depth == 0 then return {} end
    depth = depth - 1
    return { bottom_up(depth), bottom_up(depth) }
end
local function check(t)
    if not t[1] then return 1 end
    return 1 + check(t[1]) + check(t[2])
end
local mx = tonumber(arg[1]) or 14
local stretch = mx + 1
io.write("stretch tree of depth ", stretch, "\t check: ", check(bottom_up(stretch)), "\n")
local long = bottom_up(mx)
for d = 4, mx, 2 do
    local iters = 1 << (mx - d + 4)
    local s = 0
    for i = 1, iters do s = s + check(bottom_up(d)) end
    io.write(iters, "\t trees of depth ", d, "\t check: ", s, "\n")
end
io.write("long lived tree of depth ", mx, "\t check: ", check(long), "\n")
