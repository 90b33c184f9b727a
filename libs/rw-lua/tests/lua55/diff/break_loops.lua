--!lua55
for i = 1, 10 do if i > 3 then break end print(i) end
local i = 0
while true do i = i + 1 if i == 5 then break end end print(i)
repeat break until false print("after repeat")
for _, v in ipairs({1, 2, 3}) do if v == 2 then break end print(v) end
