-- Candidates: square name => {count, flag for 1 .. 9} (digit d at d + 1).
local rows = {"A", "B", "C", "D", "E", "F", "G", "H", "I"}
local cols = {"1", "2", "3", "4", "5", "6", "7", "8", "9"}
local function cross(as, bs)
    local r = {}
    for _, a in ipairs(as) do for _, b in ipairs(bs) do r[#r + 1] = a .. b end end
    return r
end
local squares = cross(rows, cols)
local unitlist = {}
for _, c in ipairs(cols) do unitlist[#unitlist + 1] = cross(rows, {c}) end
for _, r in ipairs(rows) do unitlist[#unitlist + 1] = cross({r}, cols) end
for _, rs in ipairs({{"A", "B", "C"}, {"D", "E", "F"}, {"G", "H", "I"}}) do
    for _, cs in ipairs({{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}}) do
        unitlist[#unitlist + 1] = cross(rs, cs)
    end
end
local units, peers = {}, {}
for _, s in ipairs(squares) do
    local us, near = {}, {}
    for _, u in ipairs(unitlist) do
        for _, q in ipairs(u) do
            if q == s then us[#us + 1] = u; break end
        end
    end
    for _, u in ipairs(us) do for _, q in ipairs(u) do near[q] = true end end
    local ps = {}
    for _, q in ipairs(squares) do if near[q] and q ~= s then ps[#ps + 1] = q end end
    units[s], peers[s] = us, ps
end

local eliminate
local function assign(v, s, d)
    local c = v[s]
    for d2 = 1, 9 do
        if d2 ~= d and c[d2 + 1] ~= 0 then
            if not eliminate(v, s, d2) then return false end
        end
    end
    return true
end

eliminate = function(v, s, d)
    local c = v[s]
    if c[d + 1] == 0 then return true end
    c[d + 1] = 0
    c[1] = c[1] - 1
    local n = c[1]
    if n == 0 then return false end
    if n == 1 then
        local d2 = 1
        while c[d2 + 1] == 0 do d2 = d2 + 1 end
        for _, p in ipairs(peers[s]) do
            if not eliminate(v, p, d2) then return false end
        end
    end
    for _, u in ipairs(units[s]) do
        local places = {}
        for _, q in ipairs(u) do
            if v[q][d + 1] ~= 0 then places[#places + 1] = q end
        end
        if #places == 0 then return false end
        if #places == 1 then
            if not assign(v, places[1], d) then return false end
        end
    end
    return true
end

local nodes = 0
local function search(v)
    nodes = nodes + 1
    local best, mn = nil, 10
    for _, s in ipairs(squares) do
        local n = v[s][1]
        if n > 1 and n < mn then best, mn = s, n end
    end
    if not best then return v end
    for d = 1, 9 do
        if v[best][d + 1] ~= 0 then
            local copy = {}
            for k, a in pairs(v) do copy[k] = {table.unpack(a)} end
            if assign(copy, best, d) then
                local r = search(copy)
                if r then return r end
            end
        end
    end
    return nil
end

local function solve(grid)
    local v = {}
    for _, s in ipairs(squares) do v[s] = {9, 1, 1, 1, 1, 1, 1, 1, 1, 1} end
    for i = 1, 81 do
        local ch = grid:sub(i, i)
        if ch:match("[1-9]") then
            if not assign(v, squares[i], tonumber(ch)) then return "contradiction" end
        end
    end
    local r = search(v)
    if not r then return "no solution" end
    local out = {}
    for _, s in ipairs(squares) do
        local d = 1
        while r[s][d + 1] == 0 do d = d + 1 end
        out[#out + 1] = tostring(d)
    end
    return table.concat(out)
end

local puzzles = {
    '4.....8.5.3..........7......2.....6.....8.4......1.......6.3.7.5..2.....1.4......',
    '52...6.........7.13...........4..8..6......5...........418.........3..2...87.....',
    '6.....8.3.4.7.................5.4.7.3..2.....1.6.......2.....5.....8.6......1....',
    '48.3............71.2.......7.5....6....2..8.............1.76...3.....4......5....',
    '....14....3....2...7..........9...3.6.1.............8.2.....1.4....5.6.....7.8...',
}
for _ = 1, tonumber(arg[1]) or 5 do
    for _, p in ipairs(puzzles) do print(solve(p)) end
end
print("nodes " .. nodes)
