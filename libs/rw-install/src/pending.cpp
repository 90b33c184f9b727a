#include "rw/install/pending.hpp"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <iostream>

#include "rw/core/text.hpp"
#include "rw/install/env.hpp"
#include "rw/install/folders.hpp"
#include "rw/install/wiring.hpp"
#include "spawn.hpp"

namespace rw_install::pending {

namespace fs = std::filesystem;
using rw_core::cat;

namespace {

std::atomic<std::uint64_t> g_next{0};

std::vector<std::string> parts(const fs::path& p) {
  std::vector<std::string> out;
  for (const fs::path& part : p) {
    const std::string s = part.string();
    if (s.empty() || s == ".") continue;
    out.push_back(s);
  }
  // A leading separator stays a component of its own ("/").
  return out;
}

void add_updates(std::vector<std::string>& args, const std::optional<fs::path>& base, const fs::path& location) {
  if (base && !same_folder(*base, location)) {
    args.push_back("--updates");
    args.push_back(base->string());
  }
}

}  // namespace

bool same_folder(const fs::path& a, const fs::path& b) { return parts(a) == parts(b); }

PendingUpdates PendingUpdates::start(const std::optional<fs::path>& fallback) { return start_at(exe_dir(), fallback); }

PendingUpdates PendingUpdates::start_at(const std::optional<fs::path>& program_folder,
                                        const std::optional<fs::path>& fallback) {
  PendingUpdates u;
  u.location = program_folder ? program_folder : fallback;
  if (auto v = env_nonempty("EMBERLANE_UPDATE_DIR")) {
    u.records_base = fs::path(*v);
  } else if (auto g = wiring::published_gamedata()) {
    u.records_base = *g;
  } else if (program_folder) {
    u.records_base = program_folder;
  } else {
    u.records_base = u.location;
  }

  // The setup program: an explicit setting, then the game's own folder, then
  // the install location. Data and update folders are never searched: a
  // program found there would run with the game's rights.
  const std::string file = program_file(kSetupProgram);
  if (auto v = env_nonempty("EMBERLANE_SETUP"); v && is_file(*v)) {
    u.setup = fs::path(*v);
  } else {
    for (const auto& folder : {program_folder, u.location}) {
      if (folder && is_file(*folder / file)) {
        u.setup = *folder / file;
        break;
      }
    }
  }

  if (u.location) u.install_automatically = automatic_updates(*u.location);
  if (!u.records_base) return u;
  u.pending = read_pending(*u.records_base);
  if (u.location) {
    if (u.pending) {
      u.spawn_helper(*u.records_base);
    } else if (!u.check_started && check_due(*u.location, unix_now())) {
      u.check_started = true;
      u.spawn_setup(u.check_arguments());
    }
  }
  return u;
}

void PendingUpdates::poll() {
  const auto now = std::chrono::steady_clock::now();
  if (last_poll && now - *last_poll < std::chrono::seconds(2)) return;
  last_poll = now;
  if (!records_base) return;
  pending = read_pending(*records_base);
  if (pending) spawn_helper(*records_base);
}

std::vector<std::string> PendingUpdates::check_arguments() const {
  std::vector<std::string> args;
  if (!location) return args;
  args = {"--check-pending", "--location", location->string()};
  add_updates(args, records_base, *location);
  return args;
}

std::vector<std::string> PendingUpdates::apply_arguments(const fs::path& base) const {
  const fs::path where = location ? *location : base;
  std::vector<std::string> args = {"--apply-pending", "--wait-pid", std::to_string(::getpid()), "--location",
                                   where.string()};
  add_updates(args, records_base, where);
  return args;
}

std::vector<std::string> PendingUpdates::launcher_arguments() const {
  std::vector<std::string> args;
  if (!location) return args;
  args = {"--location", location->string()};
  add_updates(args, records_base, *location);
  return args;
}

void PendingUpdates::spawn_helper(const fs::path& base) {
  // A made-up record must never reach a real apply run.
  if (apply_started || fixture_mode) return;
  apply_started = true;
  spawn_setup(apply_arguments(base));
}

void PendingUpdates::spawn_setup(const std::vector<std::string>& arguments) {
  if (!setup) {
    message = cat(program_file(kSetupProgram), " was not found; the update check needs the launcher beside the game");
    std::cerr << "runewarden: " << message << "\n";
    return;
  }
  detail::Detached d;
  d.program = *setup;
  d.arguments = arguments;
  d.working_folder = location;
  // Its own output file, never the game's log stream: a run that outlives
  // the game must not hold the game's log pipe open.
  d.output = logs_dir(exe_dir()) / cat(kSetupProgram, ".log");
  std::error_code ec;
  fs::create_directories(d.output->parent_path(), ec);
  if (auto g = wiring::published_gamedata()) d.environment.push_back(cat(wiring::kGamedataVariable, "=", g->string()));
  if (auto err = detail::spawn_detached(d)) {
    message = cat("could not start ", setup->string(), ": ", *err);
    std::cerr << "runewarden: " << message << "\n";
  }
}

std::optional<std::string> PendingUpdates::open_launcher() {
  if (!location) return std::string("the install folder is unknown");
  spawn_setup(launcher_arguments());
  return std::nullopt;
}

std::optional<std::string> PendingUpdates::fixture(std::string_view tag,
                                                   const std::optional<std::pair<std::string, std::uint64_t>>& stage) {
  const std::uint64_t n = g_next.fetch_add(1);
  // A fresh folder of our own, even in a shared temporary folder.
  std::string tmpl =
      (fs::temp_directory_path() / cat("emberlane-pending-", static_cast<std::uint64_t>(::getpid()), "-", n, "-XXXXXX"))
          .string();
  if (!::mkdtemp(tmpl.data())) return cat("could not create a folder for ", tmpl, ": ", std::strerror(errno));
  const fs::path folder(tmpl);
  PendingUpdate r;
  r.format = 1;
  r.tag = std::string(tag);
  r.asset = cat("emberlane-", tag, "-windows-x86_64.zip");
  r.url = "https://fixture.invalid/zip";
  r.sums_url = "https://fixture.invalid/sums";
  r.feed = "https://fixture.invalid/release";
  r.size = 9'400'000;
  r.sha256 = std::string(64, '0');
  r.checked_at = unix_now();
  if (stage) r.stages.push_back(StageAsset{stage->first, stage->second, ""});
  if (auto st = write_pending(folder, r); !st) return st.error().display();
  records_base = folder;
  pending = read_pending(folder);
  dismissed = false;
  last_poll = std::chrono::steady_clock::now();
  fixture_mode = true;
  return std::nullopt;
}

}  // namespace rw_install::pending
