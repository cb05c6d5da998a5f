local IM, IA, IC = 139968, 3877, 29573
local last = 42
local function rnd(mx)
    last = (last * IA + IC) % IM
    return mx * last / IM
end
local alu = 'GGCCGGGCGCGGTGGCTCACGCCTGTAATCCCAGCACTTTGGGAGGCCGAGGCGGGCGGATCACCTGAGGTC'
         .. 'AGGAGTTCGAGACCAGCCTGGCCAACATGGTGAAACCCCGTCTCTACTAAAAATACAAAAATTAGCCGGGC'
         .. 'GTGGTGGCGCGCGCCTGTAATCCCAGCTACTCGGGAGGCTGAGGCAGGAGAATCGCTTGAACCCGGGAGGC'
         .. 'GGAGGTTGCAGTGAGCCGAGATCGCGCCACTGCACTCCAGCCTGGGCGACAGAGCGAGACTCCGTCTCAAAAA'
local iub = {{'a', 0.27}, {'c', 0.12}, {'g', 0.12}, {'t', 0.27}}
for c in ('BDHKMNRSVWY'):gmatch('.') do iub[#iub + 1] = {c, 0.02} end
local homo = {{'a', 0.3029549426680}, {'c', 0.1979883004921},
              {'g', 0.1975473066391}, {'t', 0.3015094502008}}
local write = io.write

local function repeat_fasta(head, n)
    write(head, "\n")
    local s = alu:rep(n // #alu + 2)
    local pos = 0
    while n > 0 do
        local len = n < 60 and n or 60
        write(s:sub(pos + 1, pos + len), "\n")
        pos = (pos + len) % #alu
        n = n - len
    end
end

local function random_fasta(head, tbl, n)
    write(head, "\n")
    local chars, cum, acc = {}, {}, 0
    for i, e in ipairs(tbl) do chars[i] = e[1]; acc = acc + e[2]; cum[i] = acc end
    local last_i = #chars
    while n > 0 do
        local len = n < 60 and n or 60
        local line = {}
        for k = 1, len do
            local r = rnd(1.0)
            local i = 1
            while i < last_i and r >= cum[i] do i = i + 1 end
            line[k] = chars[i]
        end
        write(table.concat(line), "\n")
        n = n - len
    end
end

local n = tonumber(arg[1]) or 1000
repeat_fasta('>ONE Homo sapiens alu', n * 2)
random_fasta('>TWO IUB ambiguity codes', iub, n * 3)
random_fasta('>THREE Homo sapiens frequency', homo, n * 5)
