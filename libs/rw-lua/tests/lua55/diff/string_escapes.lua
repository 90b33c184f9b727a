--!lua55
print("tab\tend", "nl\\n", "\65\066\x43", "\u{48}\u{49}", #"\z
      abc", 'q"q', "q'q")
print([[long
string]], [==[with ]] inside]==])
