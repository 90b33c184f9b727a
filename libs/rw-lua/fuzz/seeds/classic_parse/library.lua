t = {5, 3, 8, 1; n = 4}
sort(t, function(a, b) return a > b end)
tinsert(t, 1, 9) x = tremove(t, 2)
s = gsub(strrep("ab", 50), "(a)(b)", "%2%1")
i, j, c = strfind(s, "(b+)a", 1)
foreachi(t, function(i, v) return nil end)
foreach({a = 1}, function(k, v) end)
call(print, {getn(t), format("%5.2f", 1 / 3)})
for k, v in t do t[k] = nil end
