--!lua50
local s = [[
line one
line two]]
print(s)
print(string.len(s))
local esc = "tab\there\nnew \"quoted\" \\ back \65\066"
print(esc)
print('single \'q\'')
