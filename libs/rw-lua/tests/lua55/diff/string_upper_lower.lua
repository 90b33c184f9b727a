--!lua55
print(("MiXeD 123"):upper(), ("MiXeD 123"):lower(), string.upper(""), string.lower("ÄB"))
