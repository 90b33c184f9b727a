local Data = {
  a = { File = { 2, "x1-3", "y.wav" }, Volume = 0.5 },
  -- b = { File = "z" },
  c = { File = "w", Atmo = 1 }
}
