--!lua55
for w in string.gmatch("one two three", "%a+") do print(w) end
for k, v in string.gmatch("a=1, b=2", "(%w+)=(%w+)") do print(k, v) end
local n = 0 for _ in ("abc"):gmatch(".") do n = n + 1 end print(n)
