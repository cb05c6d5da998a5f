-- Lua has no Unicode case mapping: this maps the same text with a table of
-- the few code points it holds, for an order of magnitude only.
local map = { ["\u{410}"] = "\u{430}", ["\u{411}"] = "\u{431}", ["\u{412}"] = "\u{432}",
              ["\u{3a3}"] = "\u{3c3}", ["\u{c9}"] = "\u{e9}", A = "a", B = "b", C = "c" }
local s = string.rep("\u{410}\u{411}\u{412}\u{3a3}ABC\u{c9}", 10 * 1024 * 1024 // 14)
local t = s:gsub(utf8.charpattern, function(c) return map[c] end)
print(utf8.len(t))
