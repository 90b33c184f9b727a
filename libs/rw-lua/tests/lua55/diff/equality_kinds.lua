--!lua55
local t = {}
print(t == t, {} == {}, 'a' == 'a', 1 == '1', nil == false, print == print, 0 == -0)
print(1 ~= 1.0, 'x' ~= 'y', true ~= 1)
