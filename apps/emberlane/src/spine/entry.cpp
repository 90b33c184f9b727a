#include "spine/entry.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "pending/fronts.hpp"
#include "play/bounded.hpp"
#include "rw/core/text.hpp"
#include "rw/install/env.hpp"
#include "rw/install/folders.hpp"
#include "rw/install/wiring.hpp"
#include "spine/args.hpp"
#include "spine/crash.hpp"
#include "spine/gamelog.hpp"
#include "util/fd.hpp"

namespace emberlane::entry {
namespace {

using rw_core::cat;

std::vector<std::string> collect(int argc, char** argv) {
  std::vector<std::string> out;
  for (int i = 1; i < argc; ++i) out.emplace_back(argv[i]);
  return out;
}

void print(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// Replaces the process by the setup program when a bare start finds no
// converted data; comes back only when that is not the case or fails.
void hand_over_bare_start() {
  const auto setup = setup_for_bare_start(rw_install::exe_dir());
  if (!setup) return;
  (void)util::write_all(2, cat("runewarden: no converted game data yet: starting Emberlane Setup (", setup->string(),
                               "). To play the installation unconverted, start emberlane with --install DIR\n"));
  // The setup program must not inherit the game log's pipes.
  gamelog::finish();
  const std::string program = setup->string();
  char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
  ::execv(program.c_str(), argv);
  const int err = errno;
  (void)util::write_all(2, cat("runewarden: could not start ", program, ": ", util::errno_text(err), "\n"));
}

}  // namespace

rw_core::Result<Front> choose_front(const args::Args& args) {
  if (!args.command) {
    if (args.value("freegame")) return Front::Game;
    if (play::bounded_requested(args)) return Front::Capture;
    if (args.value("map")) return Front::LiveMap;
    return Front::Game;
  }
  const std::string& command = *args.command;
  if (command == "run") return Front::Game;
  if (command == "play") return Front::LiveMap;
  if (command == "sheet") return Front::Sheet;
  return rw_core::Error(rw_core::ErrorKind::Schema,
                        cat("unknown command '", command, "'; known commands: run, play, sheet"));
}

std::string no_install_message(const std::optional<fs::path>& program_folder, std::string_view settings) {
  const std::string folder = program_folder ? program_folder->string() : std::string("the folder of emberlane.exe");
  // The search looks in no folder of the retail publisher's own installer on
  // this platform, so the list of usual folders names none.
  return cat(
      "No Runewarden Meridian installation was found (the game folder is the one that holds the folder `pak`).\n\n"
      "It looked in: ",
      folder, " and its parent folder, the settings file ", settings,
      ", the Windows registry entries of the retail installer, your Steam libraries and the usual GOG and retail "
      "folders (GOG Galaxy\\Games, GOG Games).\n\n"
      "To fix it, do one of these:\n"
      "- copy emberlane.exe into your Runewarden Meridian folder and start it from there;\n"
      "- or add the line   Game.Install = \"<your Runewarden Meridian folder>\"   to ",
      settings,
      ";\n"
      "- or start it with   --install \"<your Runewarden Meridian folder>\".");
}

rw_core::Status game_run(const args::Args& args) {
  const auto install = args.value("install");
  const auto config = args.value("config");
  std::optional<fs::path> settings_file;
  if (config) settings_file = fs::path(*config);
  if (rw_install::wiring::install(install, settings_file)) return shell::options::run(args);
  std::string settings;
  if (config) {
    settings = *config;
  } else if (auto path = rw_install::default_config_path()) {
    settings = path->string();
  } else {
    settings = "(emberlane.cfg)";
  }
  return rw_core::Error(rw_core::ErrorKind::Schema, no_install_message(rw_install::exe_dir(), settings));
}

std::optional<fs::path> setup_for_bare_start(const std::optional<fs::path>& program_folder) {
  if (!program_folder || !rw_install::is_package_dir(*program_folder)) return std::nullopt;
  std::optional<fs::path> install;
  if (auto found = rw_install::wiring::install(std::nullopt, std::nullopt)) install = found->path;
  const auto settings = rw_install::default_config_path();
  const auto candidates = rw_install::gamedata_candidates(install, program_folder, settings);
  if (std::any_of(candidates.begin(), candidates.end(),
                  [](const fs::path& folder) { return rw_install::holds_converted(folder); }))
    return std::nullopt;
  fs::path setup = *program_folder / rw_install::program_file("emberlane-setup");
  if (!rw_install::is_file(setup)) return std::nullopt;
  return setup;
}

rw_core::Status run(const std::vector<std::string>& arguments) {
  if (arguments.empty()) {
    hand_over_bare_start();
    return game_run(args::Args{});
  }
  if (std::find(arguments.begin(), arguments.end(), "--version") != arguments.end()) {
    print(args::version_line());
    return rw_core::ok();
  }
  RW_TRY_ASSIGN(const args::Args parsed, args::parse(arguments));
  if (parsed.flag("help")) {
    print(args::help_text());
    return rw_core::ok();
  }
  RW_TRY_ASSIGN(const Front front, choose_front(parsed));
  switch (front) {
    case Front::Game: return game_run(parsed);
    case Front::Capture: return run::run_front(parsed);
    case Front::LiveMap: return play::run(parsed);
    case Front::Sheet: return sheet::run(parsed);
  }
  return rw_core::ok();
}

int main(int argc, char** argv) {
  const std::vector<std::string> first = collect(argc, argv);
  std::optional<std::string> override_dir;
  if (const char* v = std::getenv("EMBERLANE_LOG_DIR")) override_dir = v;
  const gamelog::LogMode mode = gamelog::mode_for(first, override_dir);
  gamelog::start(mode, first);
  if (mode.kind != gamelog::LogMode::Kind::None) {
    crash::install_hook();
  } else {
    crash::install_ending();
  }
  face_head::set_loading(true);
  play::face::install_head_provider();

  const rw_core::Status result = run(collect(argc, argv));
  if (result.ok()) {
    gamelog::finish();
    return 0;
  }
  const std::string shown = result.error().display();
  (void)util::write_all(2, cat("emberlane: ", shown, "\n"));
  crash::startup_error(shown);
  gamelog::finish();
  return 1;
}

}  // namespace emberlane::entry
