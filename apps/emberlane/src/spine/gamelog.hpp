// The game log: one text file per run, with standard output and standard
// error copied into it. Every line in the file carries the time since the log
// was opened, and the file is forced to disk as soon as a chunk of output
// mentions trouble. The crash path writes its own lines into it and puts its
// reports beside it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace emberlane::gamelog {

namespace fs = std::filesystem;

// Where this run keeps its log, if anywhere.
struct LogMode {
  enum class Kind : std::uint8_t { None, Default, Folder };
  Kind kind = Kind::None;
  fs::path folder;  // Folder only

  static LogMode none() { return {}; }
  static LogMode by_default() { return {Kind::Default, {}}; }
  static LogMode in(fs::path folder) { return {Kind::Folder, std::move(folder)}; }
  bool operator==(const LogMode&) const = default;
};

// The mode for a command line (without the program name) and the value of
// EMBERLANE_LOG_DIR when it is set: an explicit --log-dir, else a non-empty
// override, else the per-user default for a player run (no subcommand or
// "run", no tool option), else none.
LogMode mode_for(const std::vector<std::string>& arguments, const std::optional<std::string>& override_dir);

// Opens the log of the mode and copies both standard streams into it; false
// (after a note on standard error) when no log could be opened, and for None.
bool start(const LogMode& mode, const std::vector<std::string>& arguments);
// The first part of `start`: opens the file, writes its header and installs
// it as the process's log, leaving the standard streams alone.
bool open_log(const LogMode& mode, const std::vector<std::string>& arguments);

// Appends a chunk of output to the log, each line prefixed with the time since
// the log was opened; a chunk that mentions an error forces the file to disk.
// Does nothing without a log.
void write_bytes(std::string_view bytes);
// Appends one line to the log file only (never to the console).
void write_line(std::string_view text);
// Ends the copying of the standard streams (waiting at most 2 seconds for the
// copies to drain) and forces the log to disk. The log stays open for
// `write_line`.
void finish();

std::optional<fs::path> log_dir();
std::optional<fs::path> log_path();
// Whether a player started this run: the open log's default-folder flag, or,
// without a log, whether a default-folder log was tried and failed.
bool is_player_run();

// Deletes the oldest files (by name) of a family in a folder so that at most
// `keep` remain; returns the paths deleted.
std::vector<fs::path> rotate(const fs::path& folder, std::string_view prefix, std::string_view suffix,
                             std::size_t keep);

// The copying loop of one standard stream: reads the pipe in chunks of 8192
// bytes, hands each to `write_bytes` and then to the console descriptor;
// closes both descriptors at the end of input.
void pump(int read_fd, int console_fd);
// Starts `pump` on a thread named "game-log"; the future becomes ready when
// the pump has returned. None when the thread cannot be started.
std::optional<std::future<void>> spawn_pump(int read_fd, int console_fd);

// "[+   1.250s] ": the time prefix of the log's lines.
std::string time_prefix(std::chrono::nanoseconds elapsed);
// The header block written at the top of a new log (six lines).
std::string header(std::uint64_t now_seconds, std::string_view exe, const std::vector<std::string>& arguments);

// The wall clock in whole seconds since 1970 (0 when it reads earlier).
std::uint64_t now_seconds();
// YYYYMMDD-HHMMSS in UTC (proleptic Gregorian calendar, no leap seconds).
std::string stamp(std::uint64_t seconds);
// The same into a caller's buffer of at least kStampMax bytes, without
// allocating (the fatal-signal path uses it); returns the length.
inline constexpr std::size_t kStampMax = 32;
std::size_t stamp_into(std::uint64_t seconds, char* out);

// How many times a chunk forced the log to disk (a seam for tests).
std::uint64_t sync_count();

// For the fatal-signal path, which may not lock or allocate: the log file's
// descriptor (-1 without a log), and putting the console's descriptors back
// onto standard output and error without waiting for anything.
int signal_log_fd();
void signal_restore_streams();

}  // namespace emberlane::gamelog
