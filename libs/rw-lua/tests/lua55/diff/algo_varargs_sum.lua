--!lua55
local function sum(...) local s = 0 for i = 1, select("#", ...) do s = s + select(i, ...) end return s end
print(sum(), sum(1), sum(1, 2, 3, 4, 5), sum(table.unpack({10, 20, 30})))
