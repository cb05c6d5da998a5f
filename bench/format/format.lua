-- Writes a million three-field records laid out in fixed-width columns
-- (run with output to /dev/null).
local w, fmt = io.write, string.format
for i = 1, 1000000 do
  w(fmt("%-10.10s %5d %8.2f\n", "item", i % 1000, (i % 10000) / 7))
end
