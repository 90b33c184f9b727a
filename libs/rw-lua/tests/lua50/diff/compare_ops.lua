--!lua50
print(1 < 2, 2 <= 2, 3 > 4, 4 >= 5, 1 == 1.0, 1 ~= 2)
print("a" == "a", "a" ~= "b", nil == false, false == false)
local t = {}
local u = t
print(t == u, t == {}, not nil, not 0, not not "")
