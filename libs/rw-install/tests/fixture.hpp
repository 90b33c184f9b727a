// Temporary folders and environment settings for the install tests. Each test
// runs in its own process, so changing the environment is safe.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include "rw/core/testkit/temp_dir.hpp"

namespace fixture {

namespace fs = std::filesystem;

using TempDir = rw_core::testkit::TempDir;

inline void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

inline void mkdir(const fs::path& p) { fs::create_directories(p); }

inline void set_env(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

}  // namespace fixture
