--!lua55
local function inner() error({}) end
local function outer() local ok = pcall(inner) return ok, "outer continues" end
print(pcall(outer))
