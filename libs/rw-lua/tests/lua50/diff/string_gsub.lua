--!lua50
print(string.gsub("hello world", "o", "0"))
print(string.gsub("hello world", "(%w+)", "<%1>"))
print(string.gsub("abc", "%w", "%0%0"))
print(string.gsub("hello", "l", "L", 1))
print(string.gsub("x = 1, y = 2", "(%w+) = (%w+)", "%2 = %1"))
print(string.gsub("$name is $age", "%$%w+", function(k) return ({["$name"] = "Ann", ["$age"] = "30"})[k] end))
print(string.gsub("abc", "", "-"))
print(string.gsub("one two", "(%w+)", string.upper))
