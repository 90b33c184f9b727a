--!lua55
local buf = {}
for i = 1, 100 do buf[#buf + 1] = tostring(i * i) end
local s = table.concat(buf)
print(#s, s:sub(1, 20), s:sub(-10))
