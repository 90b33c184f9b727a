--!lua55
print('a' < 'b', 'ab' < 'abc', '' < 'a', 'b' < 'a', 'Z' < 'a', 'abc' <= 'abc', 'abd' > 'abc')
print('10' < '9', '\0a' < '\0b')
