--!lua55
print(getmetatable("a") == getmetatable("a"), getmetatable("a").__index == string)
