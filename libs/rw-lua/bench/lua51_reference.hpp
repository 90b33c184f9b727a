// Times a piece of Lua in the `lua5.1` program, when it is on the PATH, so
// that a benchmark can report its ratio against a reference measured right
// beside its own run (both see the same machine load).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace rw_lua::bench {

// Processor seconds per repetition of `body` after `setup` has run, as
// os.clock measures them, or a negative value when lua5.1 cannot run it.
inline double lua51_seconds(const std::string& name, const std::string& setup, const std::string& body,
                            int reps = 5) {
  const std::string path = "/tmp/rw_lua_bench_" + name + ".lua";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    const std::string text = setup + "\nlocal t0 = os.clock()\nfor rep = 1, " + std::to_string(reps) + " do\n" +
                             body + "\nend\nio.write((os.clock() - t0) / " + std::to_string(reps) + ")\n";
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  } else {
    return -1;
  }
  double secs = -1;
  if (FILE* pipe = popen(("lua5.1 " + path + " 2>/dev/null").c_str(), "r")) {
    char buf[64] = {};
    if (std::fgets(buf, sizeof buf, pipe)) secs = std::strtod(buf, nullptr);
    if (pclose(pipe) != 0) secs = -1;
  }
  return secs;
}

}  // namespace rw_lua::bench
