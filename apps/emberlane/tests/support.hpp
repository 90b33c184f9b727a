// Test helpers: temporary folders, whole files, and running a program with a
// chosen environment while collecting its output.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>
#include "rw/core/testkit/temp_dir.hpp"

namespace emberlane::testing {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed afterwards.
using TempDir = rw_core::testkit::TempDir;

std::string read_file(const fs::path& path);
void write_file(const fs::path& path, const std::string& text);
// The names of the folder's entries, sorted.
std::vector<std::string> names_in(const fs::path& folder);
// The lines of a text, without their line ends.
std::vector<std::string> lines_of(const std::string& text);
// The one file of the folder whose name starts with `prefix`; fails the test
// when there is not exactly one.
fs::path only_file(const fs::path& folder, const std::string& prefix);

struct Ran {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Runs a program with the environment of the tests minus every variable the
// program reads about installs, logs, settings and per-user folders, plus
// `env` (empty values are set as empty). HOME and the XDG folders point into
// `home`.
Ran run(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& home,
        const std::map<std::string, std::string>& env = {});

// The program under test, as built.
fs::path emberlane_exe();
// A copy of it in a folder of its own, so that the folders it finds beside
// itself are the test's.
fs::path copy_emberlane_to(const fs::path& folder);

}  // namespace emberlane::testing
