// The crash path: what a fatal internal error leaves behind (a line in the game
// log, a crash report beside it, the standard report on standard error, one
// message for the player), the message of a start-up failure, and the texts
// and one-time message the graphics device-loss path shares.
//
// C++ does not unwind a fatal error: once the hook has reported it, the
// process ends with exit status 101, whichever thread failed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "rw/core/result.hpp"

namespace emberlane::crash {

namespace fs = std::filesystem;

// What became of an emergency save: written to a path, or failed with a text.
struct SaveOutcome {
  bool written = false;
  std::string text;  // the save's path, or the failure's text

  static SaveOutcome saved(const fs::path& path) { return {true, path.string()}; }
  static SaveOutcome failed(std::string why) { return {false, std::move(why)}; }
  bool operator==(const SaveOutcome&) const = default;
};

// Slots for a platform layer's message box and question dialog. The game
// program installs neither: messages and questions then go to standard error.
using Presenter = std::function<void(std::string_view title, std::string_view text)>;
using Asker = std::function<bool(std::string_view title, std::string_view question)>;
void set_presenter(Presenter presenter);
void set_asker(Asker asker);

// Installs the crash hook over the current fatal-error handler (kept and
// called), makes an uncaught exception a fatal error whose message is its
// what(), and routes the fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE)
// through a report of their own before they end the process.
void install_hook();
// For runs without a log: a fatal error gets the standard report and ends the
// process with status 101 like any other, without report or message.
void install_ending();

// The hook's two steps. `report_fatal` writes the log line and the report,
// calls the previous handler and shows the message (unless the failing thread
// is the guarded window thread); `end_fatal` finishes the game log and ends
// the process with status 101.
void report_fatal(std::string_view message, const rw_core::SourceLocation& where);
[[noreturn]] void end_fatal();

// The window-loop guard: while one lives, fatal errors on the thread that made
// it call `save` (the emergency save) after the report, then
// `finish_guarded_panic`, so the player sees one message naming the save.
using EmergencySave = std::function<SaveOutcome()>;
class Guarded {
 public:
  explicit Guarded(EmergencySave save);
  ~Guarded();
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;
};

// A run that ends with an error before or outside the window loop.
void startup_error(std::string_view message);
// Finishes a fatal error on the guarded window thread after its emergency save.
void finish_guarded_panic(std::string_view payload, const SaveOutcome& outcome);

// Writes a report "crash-STAMP-PID.txt" into the folder (created when
// missing), appending to a file of that name, then keeps the ten newest.
rw_core::Result<fs::path> write_crash_file(const fs::path& folder, std::uint64_t time, std::uint32_t pid,
                                           std::string_view text);

std::string panic_dialog_text(std::string_view message, const std::optional<fs::path>& report,
                              const std::optional<fs::path>& log, const std::optional<SaveOutcome>& outcome);
std::string files_paragraph(const std::optional<fs::path>& report, const std::optional<fs::path>& log);

// One message per process, on player runs only, unless EMBERLANE_NO_DIALOG is "1".
void show_once(std::string_view title, std::string_view text);
// A yes/no question under the same gates (answered no when they stop it).
bool ask_yes_no(std::string_view title, std::string_view question);

// "{player}~CRASH-{STAMP}.sav", the player's name cleaned for a file name
// ("Player" when nothing is left).
std::string emergency_save_name(std::string_view player, std::uint64_t time);

// The report of this process the hook last wrote, if any.
std::optional<fs::path> last_crash();

}  // namespace emberlane::crash
