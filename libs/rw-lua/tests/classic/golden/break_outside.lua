function f() break end
while 1 do f() end
