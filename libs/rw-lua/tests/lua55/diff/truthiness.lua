--!lua55
for _, v in ipairs({0, '', false, 'x', {}}) do print(v and 'T' or 'F') end
print(nil and 1, false or nil, 1 and 2, nil or 'd', false and error('no'))
