--!lua55
print(string.reverse("abc"), ("hello"):reverse(), string.reverse(""), #string.reverse("abcd"))
