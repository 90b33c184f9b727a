--!lua50
local s = "Hello\0World"
print(string.len(s), string.byte(s, 6), string.byte(s, -1), string.byte("\255"))
local codes = {}
for i = 1, string.len("Lua!") do codes[i] = string.byte("Lua!", i) end
print(table.concat(codes, " "))
print(string.char(unpack(codes)))
print("\65\066\067", "\t|", "a\\b")
print(string.byte(string.upper("\228bc")), string.upper("\228bc") == "\228BC", string.lower("ABC"))
print(string.rep("-", 20))
