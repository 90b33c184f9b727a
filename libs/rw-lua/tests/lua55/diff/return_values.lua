--!lua55
local function none() end
local function one() return 1 end
local function many() return 1, 2, 3 end
print(select("#", none()), select("#", one()), select("#", many()))
print(none(), one(), many())
