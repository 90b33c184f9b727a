// Reads a whole file as bytes, for the tests that run scripts from files.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace rw_lua::test_support {

inline std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace rw_lua::test_support
