print("a" .. {})
