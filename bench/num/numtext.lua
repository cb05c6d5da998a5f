-- The Lua equivalent of numtext.z ("%.15g" is the text a double gets there).
local n, h = 0, 0
for i = 1, 300000 do
  local x = i / 7
  local s = string.format("%.2f %10.4f %.3e %g", x, -x, x * 1e5, x / 1000)
  local t = string.format("%.15g", x * 3.1)
  n = n + #s + #t
  h = (h * 31 + s:byte(-1) + t:byte(-1)) % 1000003
end
print(n .. " " .. h)
