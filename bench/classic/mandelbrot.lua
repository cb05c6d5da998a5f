local size = tonumber(arg[1]) or 400
local sum, inside, bytes = 0, 0, 0
for y = 0, size - 1 do
    local bits, nbits = 0, 0
    local ci = 2.0 * y / size - 1.0
    for x = 0, size - 1 do
        local zr, zi, tr, ti = 0.0, 0.0, 0.0, 0.0
        local cr = 2.0 * x / size - 1.5
        local i = 0
        while i < 50 and tr + ti <= 4.0 do
            zi = 2.0 * zr * zi + ci
            zr = tr - ti + cr
            tr = zr * zr
            ti = zi * zi
            i = i + 1
        end
        bits = bits << 1
        if tr + ti <= 4.0 then bits = bits | 1; inside = inside + 1 end
        nbits = nbits + 1
        if nbits == 8 then
            sum = (sum * 31 + bits) % 65521
            bytes = bytes + 1
            bits, nbits = 0, 0
        end
    end
    if nbits > 0 then
        sum = (sum * 31 + (bits << (8 - nbits))) % 65521
        bytes = bytes + 1
    end
end
io.write(string.format("P4 %d %d: %d bytes, %d inside, checksum %d\n", size, size, bytes, inside, sum))
