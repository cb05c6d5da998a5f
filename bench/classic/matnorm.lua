local function A(i, j)
    return 1.0 / ((i + j) * (i + j + 1) // 2 + i + 1)
end
local function Av(n, v)
    local r = {}
    for i = 0, n - 1 do
        local s = 0
        for j = 0, n - 1 do s = s + A(i, j) * v[j] end
        r[i] = s
    end
    return r
end
local function Atv(n, v)
    local r = {}
    for i = 0, n - 1 do
        local s = 0
        for j = 0, n - 1 do s = s + A(j, i) * v[j] end
        r[i] = s
    end
    return r
end
local function AtAv(n, v) return Atv(n, Av(n, v)) end
local n = tonumber(arg[1]) or 250
local u, v = {}, nil
for i = 0, n - 1 do u[i] = 1 end
for _ = 1, 10 do
    v = AtAv(n, u)
    u = AtAv(n, v)
end
local vBv, vv = 0, 0
for i = 0, n - 1 do
    vBv = vBv + u[i] * v[i]
    vv = vv + v[i] * v[i]
end
io.write(string.format("%0.9f\n", math.sqrt(vBv / vv)))
