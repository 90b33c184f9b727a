--!lua55
local function res(name)
  return setmetatable({}, {__close = function(_, err) print("close", name, err ~= nil) end})
end
do
  local a <close> = res("a")
  local b <close> = res("b")
  print("body")
end
print(pcall(function() local c <close> = res("c") error("boom") end) == false)
