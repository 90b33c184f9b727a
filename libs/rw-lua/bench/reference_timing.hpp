// Times a Lua program in a reference interpreter on the PATH: the script
// times itself with os.clock over five runs, so process start-up is left
// out.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace rw_lua::bench {

// Processor seconds one run of `text` takes in `interpreter`, or a negative
// value when it cannot be run. `name` names the temporary script.
inline double reference_seconds(const std::string& interpreter, const std::string& name, const std::string& text) {
  const std::string path = "/tmp/rw_lua_bench_" + interpreter + "_" + name + ".lua";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    const std::string body =
        "local t0 = os.clock()\nfor rep = 1, 5 do\n" + text + "end\nio.write((os.clock() - t0) / 5)\n";
    std::fwrite(body.data(), 1, body.size(), f);
    std::fclose(f);
  } else {
    return -1;
  }
  double secs = -1;
  if (FILE* pipe = popen((interpreter + " " + path + " 2>/dev/null").c_str(), "r")) {
    char buf[64] = {};
    if (std::fgets(buf, sizeof buf, pipe)) secs = std::strtod(buf, nullptr);
    if (pclose(pipe) != 0) secs = -1;
  }
  return secs;
}

}  // namespace rw_lua::bench
