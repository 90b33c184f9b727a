--!lua55
print(3 & 5, 3 | 5, 3 ~ 5, ~0, ~5, 1 << 4, 256 >> 4)
print(1 << 63, 1 << 64, -1 >> 1, 1 << -1, 2 >> -1, -1 >> 63, -1 << 70)
print(3.0 & 1, 2^53 | 0, 0xFF ~ 0x0F)
print(0x7fffffffffffffff, 0x10, 0xff)
