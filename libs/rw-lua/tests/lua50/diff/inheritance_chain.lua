--!lua50
local A = {}
A.__index = A
function A.new(x) return setmetatable({x = x}, A) end
function A:describe() return "A(" .. self.x .. ")" end
function A:double() return self.x * 2 end
local B = setmetatable({}, {__index = A})
B.__index = B
function B.new(x, y) local o = A.new(x); o.y = y; return setmetatable(o, B) end
function B:describe() return "B(" .. self.x .. "," .. self.y .. ") < " .. A.describe(self) end
local C = setmetatable({}, {__index = B})
C.__index = C
function C.new(x, y) return setmetatable(B.new(x, y), C) end
function C:double() return "C:" .. B.double(self) end
local objs = {A.new(1), B.new(2, 3), C.new(4, 5)}
for i = 1, 3 do print(objs[i]:describe(), objs[i]:double()) end
print(getmetatable(objs[3]) == C, rawget(C, "describe") == nil)
