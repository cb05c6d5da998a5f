-- Strips a fasta file to one sequence, counts nine pattern pairs in it
-- (ignoring case) and rewrites it with five substitutions. Lua patterns
-- have no alternation: each pair is counted as two patterns (a pair's two
-- halves never overlap), and a substitution with alternatives takes the
-- leftmost match, the first alternative on a tie, as a regex does.
local f = assert(io.open(arg[1], 'rb'))
local text = f:read('a')
f:close()
local ilen = #text
local parts = {}
for line in text:gmatch('([^\n]*)\n') do
    if line:sub(1, 1) ~= '>' then parts[#parts + 1] = line end
end
local seq = table.concat(parts)
local clen = #seq

-- each letter, bare or in a class, matches both cases
local function fold(p)
    local out, i = {}, 1
    while i <= #p do
        local c = p:sub(i, i)
        if c == '[' then
            local j = p:find(']', i, true)
            local cls = p:sub(i + 1, j - 1)
            out[#out + 1] = '[' .. cls:lower() .. cls:upper() .. ']'
            i = j + 1
        else
            out[#out + 1] = '[' .. c:lower() .. c:upper() .. ']'
            i = i + 1
        end
    end
    return table.concat(out)
end

local variants = {
    'agggtaaa|tttaccct', '[cgt]gggtaaa|tttaccc[acg]', 'a[act]ggtaaa|tttacc[agt]t',
    'ag[act]gtaaa|tttac[agt]ct', 'agg[act]taaa|ttta[agt]cct', 'aggg[acg]aaa|ttt[cgt]ccct',
    'agggt[cgt]aa|tt[acg]accct', 'agggta[cgt]a|t[acg]taccct', 'agggtaa[cgt]|[acg]ttaccct',
}
for _, v in ipairs(variants) do
    local n = 0
    for alt in v:gmatch('[^|]+') do
        for _ in seq:gmatch(fold(alt)) do n = n + 1 end
    end
    io.write(v, ' ', n, '\n')
end

local function subst(s, alts, to)
    local out, pos = {}, 1
    local found = {}
    for i, a in ipairs(alts) do found[i] = { s:find(a, 1) } end
    while true do
        local bs, be
        for i, a in ipairs(alts) do
            local m = found[i]
            if m[1] and m[1] < pos then
                m = { s:find(a, pos) }
                found[i] = m
            end
            if m[1] and (not bs or m[1] < bs) then bs, be = m[1], m[2] end
        end
        if not bs then break end
        out[#out + 1] = s:sub(pos, bs - 1)
        out[#out + 1] = to
        pos = be + 1
    end
    out[#out + 1] = s:sub(pos)
    return table.concat(out)
end

seq = subst(seq, { 'tHa[Nt]' }, '<4>')
seq = subst(seq, { 'aND', 'caN', 'Ha[DS]', 'WaS' }, '<3>')
seq = subst(seq, { 'a[NSt]', 'BY' }, '<2>')
seq = subst(seq, { '<[^>]*>' }, '|')
seq = subst(seq, { '|[^|][^|]*|' }, '-')
io.write('\n', ilen, '\n', clen, '\n', #seq, '\n')
