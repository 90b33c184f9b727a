--!lua50
print(string.gsub("x=1, y=2", "(%w)=(%w)", function(a, b, c) return "[" .. a .. "|" .. b .. "|" .. tostring(c) .. "]" end))
