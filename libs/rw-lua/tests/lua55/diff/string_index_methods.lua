--!lua55
local s = "abc"
print(s.len == string.len, ("x").upper("y"), s:upper():lower():len())
