// Starting a program detached from this process.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace rw_install::detail {

struct Detached {
  std::filesystem::path program;
  std::vector<std::string> arguments;
  std::optional<std::filesystem::path> working_folder;
  // Extra environment entries ("NAME=value"), replacing inherited ones.
  std::vector<std::string> environment;
  // Where its standard output and error go (appended); /dev/null when none
  // or when the file cannot be opened. Standard input is /dev/null.
  std::optional<std::filesystem::path> output;
};

// Starts the program in a session of its own, as a grandchild that this
// process never waits for: the intermediate child is reaped at once, so no
// zombie is left behind. It inherits no descriptor of this process besides
// its three standard streams. None on success, else the system's reason.
std::optional<std::string> spawn_detached(const Detached& d);

}  // namespace rw_install::detail
