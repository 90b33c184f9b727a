--!lua50
local function serialize(v, indent)
  indent = indent or ""
  if type(v) == "table" then
    local keys = {}
    for k in pairs(v) do table.insert(keys, tostring(k)) end
    table.sort(keys)
    local lines = {}
    for i = 1, table.getn(keys) do
      local k = keys[i]
      local val = v[k]
      if val == nil then val = v[tonumber(k)] end
      table.insert(lines, indent .. "  " .. k .. " = " .. serialize(val, indent .. "  "))
    end
    return "{\n" .. table.concat(lines, ",\n") .. "\n" .. indent .. "}"
  elseif type(v) == "string" then
    return '"' .. v .. '"'
  else
    return tostring(v)
  end
end
print(serialize({name = "unit", hp = 100, pos = {x = 1.5, y = -2}, tags = {"a", "b"}, alive = true}))
