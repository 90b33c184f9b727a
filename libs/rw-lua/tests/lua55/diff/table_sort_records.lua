--!lua55
local people = {{n = "a", age = 30}, {n = "b", age = 25}, {n = "c", age = 35}, {n = "d", age = 25}}
table.sort(people, function(x, y) if x.age ~= y.age then return x.age < y.age end return x.n < y.n end)
for _, p in ipairs(people) do print(p.n, p.age) end
