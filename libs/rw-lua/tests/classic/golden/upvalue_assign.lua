function f()
  local x = 1
  return function() local y = %x; return y end
end
print(f()())
