-- 64 nested activations are allowed: the chunk itself and 63 calls.
function down(n) if n == 0 then return depth() end return down(n - 1) end
print(down(62))
print(depth())
down(63)
