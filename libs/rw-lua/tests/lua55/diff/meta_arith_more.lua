--!lua55
local mt = {}
for _, e in ipairs({"div", "mod", "pow", "idiv", "band", "bor", "bxor", "shl", "shr"}) do
  mt["__" .. e] = function(a, b) return e end
end
mt.__bnot = function() return "bnot" end
local t = setmetatable({}, mt)
print(t / 1, t % 1, t ^ 1, t // 1, t & 1, t | 1, t ~ 1, t << 1, t >> 1, ~t)
print(1 / t, 2 & t)
