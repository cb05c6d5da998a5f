local sqrt = math.sqrt
local PI = 3.141592653589793
local SOLAR_MASS = 4 * PI * PI
local DAYS = 365.24
local bodies = {
    {0, 0, 0, 0, 0, 0, SOLAR_MASS},
    {4.84143144246472090e+00, -1.16032004402742839e+00, -1.03622044471123109e-01,
     1.66007664274403694e-03 * DAYS, 7.69901118419740425e-03 * DAYS,
     -6.90460016972063023e-05 * DAYS, 9.54791938424326609e-04 * SOLAR_MASS},
    {8.34336671824457987e+00, 4.12479856412430479e+00, -4.03523417114321381e-01,
     -2.76742510726862411e-03 * DAYS, 4.99852801234917238e-03 * DAYS,
     2.30417297573763929e-05 * DAYS, 2.85885980666130812e-04 * SOLAR_MASS},
    {1.28943695621391310e+01, -1.51111514016986312e+01, -2.23307578892655734e-01,
     2.96460137564761618e-03 * DAYS, 2.37847173959480950e-03 * DAYS,
     -2.96589568540237556e-05 * DAYS, 4.36624404335156298e-05 * SOLAR_MASS},
    {1.53796971148509165e+01, -2.59193146099879641e+01, 1.79258772950371181e-01,
     2.68067772490389322e-03 * DAYS, 1.62824170038242295e-03 * DAYS,
     -9.51592254519715870e-05 * DAYS, 5.15138902046611451e-05 * SOLAR_MASS},
}
local n = #bodies
local function offset_momentum()
    local px, py, pz = 0, 0, 0
    for _, b in ipairs(bodies) do
        px = px + b[4] * b[7]
        py = py + b[5] * b[7]
        pz = pz + b[6] * b[7]
    end
    local sun = bodies[1]
    sun[4] = -px / SOLAR_MASS
    sun[5] = -py / SOLAR_MASS
    sun[6] = -pz / SOLAR_MASS
end
local function energy()
    local e = 0
    for i = 1, n do
        local b = bodies[i]
        e = e + 0.5 * b[7] * (b[4] * b[4] + b[5] * b[5] + b[6] * b[6])
        for j = i + 1, n do
            local b2 = bodies[j]
            local dx = b[1] - b2[1]
            local dy = b[2] - b2[2]
            local dz = b[3] - b2[3]
            e = e - (b[7] * b2[7]) / sqrt(dx * dx + dy * dy + dz * dz)
        end
    end
    return e
end
local function advance(dt)
    for i = 1, n do
        local b = bodies[i]
        for j = i + 1, n do
            local b2 = bodies[j]
            local dx = b[1] - b2[1]
            local dy = b[2] - b2[2]
            local dz = b[3] - b2[3]
            local d2 = dx * dx + dy * dy + dz * dz
            local mag = dt / (d2 * sqrt(d2))
            local bm = b[7] * mag
            local b2m = b2[7] * mag
            b[4] = b[4] - dx * b2m
            b[5] = b[5] - dy * b2m
            b[6] = b[6] - dz * b2m
            b2[4] = b2[4] + dx * bm
            b2[5] = b2[5] + dy * bm
            b2[6] = b2[6] + dz * bm
        end
    end
    for i = 1, n do
        local b = bodies[i]
        b[1] = b[1] + dt * b[4]
        b[2] = b[2] + dt * b[5]
        b[3] = b[3] + dt * b[6]
    end
end
offset_momentum()
io.write(string.format("%.9f\n", energy()))
for _ = 1, tonumber(arg[1]) or 50000 do advance(0.01) end
io.write(string.format("%.9f\n", energy()))
