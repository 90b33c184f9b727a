--!lua55
for i, v in ipairs({"a", "b", "c"}) do print(i, v) end
for i, v in ipairs({1, 2, nil, 4}) do print(i, v) end
local n = 0 for _ in ipairs({}) do n = n + 1 end print(n)
