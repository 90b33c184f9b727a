--!lua50
local parts = {}
for i = 1, 20 do parts[i] = string.rep(string.char(96 + i), i) end
local s = table.concat(parts)
print(string.len(s), string.sub(s, 1, 10), string.sub(s, -5))
local function reverse(str)
  local out = ""
  for i = string.len(str), 1, -1 do out = out .. string.sub(str, i, i) end
  return out
end
print(reverse("stressed"))
local function split(str, sep)
  local out = {}
  for piece in string.gfind(str .. sep, "(.-)" .. sep) do table.insert(out, piece) end
  return out
end
local fields = split("a,b,,c", ",")
print(table.getn(fields), fields[1], fields[2], fields[3] == "", fields[4])
