2local t <const> = setmetatable({}, {__index = function(t, k) return k end, __call = function(self, ...) return select("#", ...) end})
for i = 1, 3 do goto next; ::next:: end
do local c <close> = setmetatable({}, {__close = function() end}) end
global <const> a, b = 1, 2
return t.x, t(1, 2), pcall(error)