// The game's side of the update hand-off: it starts the setup program for a
// background check, reads the pending record for the menu's banner, starts
// the detached apply run that updates the install after the game has ended,
// and opens the setup program as the update launcher.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rw/install/updates.hpp"

namespace rw_install::pending {

inline constexpr std::string_view kSetupProgram = "emberlane-setup";

struct PendingUpdates {
  std::string message;  // the last problem met starting the setup program
  std::optional<PendingUpdate> pending;
  std::optional<std::filesystem::path> records_base;
  std::optional<std::filesystem::path> setup;
  std::optional<std::filesystem::path> location;
  std::optional<std::chrono::steady_clock::time_point> last_poll;
  bool dismissed = false;
  bool install_automatically = true;
  bool apply_started = false;
  bool check_started = false;
  // Set by `fixture`: the record is made up, so no apply run is ever started.
  bool fixture_mode = false;

  // The folders from the program's own folder (else `fallback`).
  static PendingUpdates start(const std::optional<std::filesystem::path>& fallback);
  // The same with the program's own folder given.
  static PendingUpdates start_at(const std::optional<std::filesystem::path>& program_folder,
                                 const std::optional<std::filesystem::path>& fallback);

  // Re-reads the pending record at most every 2 seconds.
  void poll();
  // Starts the setup program, detached, with its own standard streams.
  void spawn_setup(const std::vector<std::string>& arguments);
  // Starts the apply run once per object.
  void spawn_helper(const std::filesystem::path& base);
  // None on success (also when the start failed; see `message`).
  std::optional<std::string> open_launcher();
  // A made-up pending record in a fresh temporary folder.
  std::optional<std::string> fixture(std::string_view tag,
                                     const std::optional<std::pair<std::string, std::uint64_t>>& stage);

  // The command lines, as passed to the setup program.
  std::vector<std::string> check_arguments() const;
  std::vector<std::string> apply_arguments(const std::filesystem::path& base) const;
  std::vector<std::string> launcher_arguments() const;
};

// Whether two folders are the same path, component by component (repeated
// separators and "." parts do not count).
bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace rw_install::pending
