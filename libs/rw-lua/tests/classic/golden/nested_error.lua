function inner()
  local t = nil
  return t.x
end
function outer()
  return inner()
end
outer()
