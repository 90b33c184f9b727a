-- Arithmetic turns numeric strings into numbers; concatenation turns
-- numbers into text; comparisons give 1 or nil.
print(1 + "2", "10" * "2", " 3 " - 1, -"2", 2 ^ 10, 7 / 2, 1 / 0, -1 / 0)
print(1 .. 2, "a" .. 1.5, 0.1 + 0.2, 1e15, 1e16, 123456789012345678)
print(1 == "1", "a" < "b", "a" < "ab", "b" <= "a", 2 >= 2, 3 > 2)
print(not nil, not 0, nil and 1, 1 and 2, nil or "x", 1 or f())
local ok = "0x10" + 0
print(ok, "1e2" * 1, ".5" + 0)
print("3x" + 1)
