-- Prints a short line ten million times (run with output to /dev/null).
local line = "a short line of text\n"
local w = io.write
for _ = 1, 10000000 do w(line) end
