--!lua50
print(string.format("%g|%g", 1e20, 123456789))
print(string.format("%g|%g", 1e-5, 2^70))
