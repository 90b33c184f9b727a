// The program entry: opens the game log, installs the crash handling, hands a
// bare start without converted data to the setup program, parses the command
// line and runs one of the four fronts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "rw/core/result.hpp"

namespace emberlane::args {
struct Args;
}

namespace emberlane::entry {

namespace fs = std::filesystem;

enum class Front : std::uint8_t {
  Game,     // the game itself, through `game_run`
  Capture,  // the bounded capture front
  LiveMap,  // the live map view
  Sheet,    // the review sheet command
};

// The front a parsed command line goes to; an unknown subcommand fails.
rw_core::Result<Front> choose_front(const args::Args& args);

// The game: resolves the install (--install, --config, the install search)
// and runs the game front, or fails with the no-install message.
rw_core::Status game_run(const args::Args& args);
std::string no_install_message(const std::optional<fs::path>& program_folder, std::string_view settings);

// For a start without arguments from a program folder: the setup program to
// hand the start over to, or none when the hand-over does not apply (not a
// packaged-application folder, converted data found, no setup program there).
std::optional<fs::path> setup_for_bare_start(const std::optional<fs::path>& program_folder);

// Everything after the start-up steps: the hand-over of a bare start,
// --version, parsing, --help and the dispatch.
rw_core::Status run(const std::vector<std::string>& arguments);

// The whole program; returns the exit status of an orderly end.
int main(int argc, char** argv);

}  // namespace emberlane::entry
