#include "spine/crash.hpp"

#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "pending/saves.hpp"
#include "rw/core/fatal.hpp"
#include "rw/core/text.hpp"
#include "spine/gamelog.hpp"
#include "spine/version.hpp"
#include "util/fd.hpp"

namespace emberlane::crash {
namespace {

using rw_core::cat;

constexpr std::string_view kErrorTitle = "Emberlane - error";
constexpr std::string_view kNoText = "(a panic with no text)";
constexpr std::string_view kSaveFailedItself = "the save itself failed with an internal error";

// Process-wide state, each item behind its own lock. Never destroyed: a fatal
// error may come while the process ends.
struct State {
  std::mutex last_mutex;
  std::optional<fs::path> last_crash;

  std::mutex guard_mutex;
  std::optional<std::thread::id> guarded;
  EmergencySave save;

  std::atomic<bool> dialog_shown{false};

  std::mutex presenter_mutex;
  Presenter presenter;
  std::mutex asker_mutex;
  Asker asker;

  std::atomic<rw_core::FatalHandler> previous{nullptr};
};

State& state() {
  static State* s = new State;
  return *s;
}

// Per thread: inside the crash hook, inside the guarded emergency save, and
// the message of the error that started the save.
thread_local int t_in_hook = 0;
thread_local bool t_saving = false;
thread_local std::string t_saving_for;

bool no_dialog() {
  const char* v = std::getenv("EMBERLANE_NO_DIALOG");
  return v != nullptr && std::string_view(v) == "1";
}

std::string thread_name() {
  char buf[64] = {};
  if (::pthread_getname_np(::pthread_self(), buf, sizeof buf) == 0 && buf[0] != '\0') return buf;
  return "unnamed";
}

std::string place_of(const rw_core::SourceLocation& where) {
  if (where.line() == 0) return "(unknown)";
  return cat(where.file_name(), ":", static_cast<unsigned long>(where.line()), ":",
             static_cast<unsigned long>(where.column()));
}

std::string_view first_line(std::string_view text) {
  text = text.substr(0, text.find('\n'));
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return text;
}

std::string heading() {
  return cat(build::display_name(), " ", build::version(), " (", build::build_id(), ") crash report\n");
}

std::string backtrace_text() {
  std::array<void*, 128> frames{};
  const int n = ::backtrace(frames.data(), static_cast<int>(frames.size()));
  std::string out;
  char** symbols = ::backtrace_symbols(frames.data(), n);
  for (int i = 0; i < n; ++i) {
    if (i > 0) out += '\n';
    out += cat("  ", i, ": ", symbols != nullptr ? symbols[i] : "?");
  }
  std::free(symbols);
  return out;
}

// Appends to a file that must already exist and forces it to disk.
bool append_existing(const fs::path& path, std::string_view text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = util::write_all(fd, text) && ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

bool same_folder(const fs::path& a, const fs::path& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

void set_last_crash(const fs::path& path) {
  std::lock_guard lock(state().last_mutex);
  state().last_crash = path;
}

void call_previous(std::string_view message, const rw_core::SourceLocation& where) {
  if (auto previous = state().previous.load()) {
    previous(message, where);
  } else {
    rw_core::standard_fatal_report(message, where);
  }
}

bool on_guarded_thread() {
  std::lock_guard lock(state().guard_mutex);
  return state().guarded == std::this_thread::get_id();
}

std::optional<EmergencySave> guarded_save() {
  std::lock_guard lock(state().guard_mutex);
  if (state().guarded != std::this_thread::get_id() || !state().save) return std::nullopt;
  return state().save;
}

// The crash hook: report, then the guard's emergency save when the window
// thread failed, then the end of the process.
void hook(std::string_view message, const rw_core::SourceLocation& where) {
  if (t_saving) {
    // The emergency save itself met a fatal error.
    t_saving = false;
    report_fatal(message, where);
    finish_guarded_panic(t_saving_for, SaveOutcome::failed(std::string(kSaveFailedItself)));
    end_fatal();
  }
  if (t_in_hook++ > 0) {
    // A fatal error inside the crash path itself.
    rw_core::standard_fatal_report(message, where);
    end_fatal();
  }
  report_fatal(message, where);
  if (auto save = guarded_save()) {
    t_saving_for = std::string(message);
    t_saving = true;
    SaveOutcome outcome = SaveOutcome::failed(std::string(kSaveFailedItself));
    try {
      outcome = (*save)();
    } catch (const std::exception& e) {
      report_fatal(e.what(), rw_core::SourceLocation{});
    } catch (...) {
      report_fatal(kNoText, rw_core::SourceLocation{});
    }
    t_saving = false;
    finish_guarded_panic(t_saving_for, outcome);
  }
  end_fatal();
}

void ending_hook(std::string_view message, const rw_core::SourceLocation& where) {
  call_previous(message, where);
  end_fatal();
}

// An exception nobody caught is a fatal error whose message is its what().
[[noreturn]] void on_terminate() {
  std::string message(kNoText);
  if (auto ex = std::current_exception()) {
    try {
      std::rethrow_exception(ex);
    } catch (const std::exception& e) {
      message = e.what();
    } catch (const std::string& s) {
      message = s;
    } catch (const char* s) {
      message = s != nullptr ? s : kNoText;
    } catch (...) {
    }
  } else {
    message = "terminate called without an active exception";
  }
  rw_core::fatal(message, rw_core::SourceLocation{});
}

// ---- Fatal signals --------------------------------------------------------
//
// A fatal signal takes the same path with what a signal handler may do:
// everything it needs beyond the stack is prepared when the hook is
// installed, and it writes with write(2) only. It leaves the crash reports
// unrotated (listing a folder is not safe here) and then lets the signal end
// the process as it would have.

constexpr std::array<int, 4> kSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

struct SignalPrep {
  std::array<char, 4096> folder{};    // the log folder, empty without a log
  std::array<char, 4096> log_path{};  // the log file, empty without a log
  std::array<char, 256> heading{};
  bool player = false;
  bool no_dialog = false;
  std::atomic_flag entered = ATOMIC_FLAG_INIT;
};

SignalPrep& prep() {
  static SignalPrep* p = new SignalPrep;
  return *p;
}

template <std::size_t N>
void copy_text(std::array<char, N>& to, std::string_view from) {
  const std::size_t n = std::min(from.size(), N - 1);
  std::memcpy(to.data(), from.data(), n);
  to[n] = '\0';
}

const char* signal_name(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    default: return "a fatal signal";
  }
}

// Appends decimal digits to a fixed buffer without allocating.
std::size_t put_decimal(char* out, unsigned long value) {
  char digits[24];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (std::size_t i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  return n;
}

void put(int fd, std::string_view text) { (void)util::write_all(fd, text); }

void on_signal(int sig, siginfo_t*, void*) {
  SignalPrep& p = prep();
  if (!p.entered.test_and_set()) {
    gamelog::signal_restore_streams();
    char thread[32] = {};
    if (::prctl(PR_GET_NAME, thread, 0, 0, 0) != 0 || thread[0] == '\0') std::memcpy(thread, "unnamed", 8);
    char message[48] = "fatal signal ";
    std::strncat(message, signal_name(sig), sizeof message - std::strlen(message) - 1);
    char stamp[gamelog::kStampMax];
    const std::size_t stamp_len = gamelog::stamp_into(gamelog::now_seconds(), stamp);

    const int log = gamelog::signal_log_fd();
    if (log >= 0) {
      put(log, "FATAL: panic on thread '");
      put(log, thread);
      put(log, "': ");
      put(log, message);
      put(log, " at (unknown)\n");
    }
    char report[4200] = {};
    bool reported = false;
    if (p.folder[0] != '\0') {
      std::size_t n = std::strlen(p.folder.data());
      std::memcpy(report, p.folder.data(), n);
      std::memcpy(report + n, "/crash-", 7);
      n += 7;
      std::memcpy(report + n, stamp, stamp_len);
      n += stamp_len;
      report[n++] = '-';
      n += put_decimal(report + n, static_cast<unsigned long>(::getpid()));
      std::memcpy(report + n, ".txt", 5);
      const int fd = ::open(report, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
      if (fd >= 0) {
        put(fd, p.heading.data());
        put(fd, "time: ");
        put(fd, std::string_view(stamp, stamp_len));
        put(fd, " UTC\nthread: ");
        put(fd, thread);
        put(fd, "\npanic: ");
        put(fd, message);
        put(fd, "\nat: (unknown)\ngame log: ");
        put(fd, p.log_path[0] != '\0' ? p.log_path.data() : "(none)");
        put(fd, "\n\nbacktrace:\n");
        void* frames[128];
        const int count = ::backtrace(frames, 128);
        ::backtrace_symbols_fd(frames, count, fd);
        ::fsync(fd);
        ::close(fd);
        reported = true;
        if (log >= 0) {
          put(log, "FATAL: crash report: ");
          put(log, report);
          put(log, "\n");
        }
      }
    }
    if (log >= 0) ::fsync(log);
    put(2, "internal error: ");
    put(2, message);
    put(2, "\n");
    if (p.player && !p.no_dialog && !state().dialog_shown.exchange(true)) {
      put(2, kErrorTitle);
      put(2, ": Emberlane has stopped because of an internal error.\n\n");
      put(2, message);
      put(2, "\n");
      if (reported) {
        put(2, "\nThe error report was saved to:\n");
        put(2, report);
        put(2, "\n");
      }
      if (p.log_path[0] != '\0') {
        put(2, "\nThe game log is:\n");
        put(2, p.log_path.data());
        put(2, "\n");
      }
      if (reported || p.log_path[0] != '\0') put(2, "\nPlease send these files when you report the problem.\n");
      put(2, "\nYour saves were not touched.\n\n");
    }
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void install_signals() {
  SignalPrep& p = prep();
  copy_text(p.folder, gamelog::log_dir().value_or(fs::path()).native());
  copy_text(p.log_path, gamelog::log_path().value_or(fs::path()).native());
  copy_text(p.heading, heading());
  p.player = gamelog::is_player_run();
  p.no_dialog = no_dialog();
  // The first call of backtrace loads what it needs; later calls in the
  // handler then allocate nothing.
  void* warm[4];
  (void)::backtrace(warm, 4);

  // The main thread's stack may be what overflowed: handle on a stack of its own.
  static std::array<char, 1 << 16>* alt = new std::array<char, 1 << 16>;
  stack_t ss{};
  ss.ss_sp = alt->data();
  ss.ss_size = alt->size();
  (void)::sigaltstack(&ss, nullptr);

  struct sigaction sa {};
  sa.sa_sigaction = &on_signal;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&sa.sa_mask);
  for (int sig : kSignals) (void)::sigaction(sig, &sa, nullptr);
}

}  // namespace

void set_presenter(Presenter presenter) {
  std::lock_guard lock(state().presenter_mutex);
  state().presenter = std::move(presenter);
}

void set_asker(Asker asker) {
  std::lock_guard lock(state().asker_mutex);
  state().asker = std::move(asker);
}

void install_hook() {
  auto previous = rw_core::set_fatal_handler(&hook);
  if (previous != &hook && previous != &ending_hook) state().previous.store(previous);
  std::set_terminate(&on_terminate);
  install_signals();
}

void install_ending() {
  auto previous = rw_core::set_fatal_handler(&ending_hook);
  if (previous != &hook && previous != &ending_hook) state().previous.store(previous);
  std::set_terminate(&on_terminate);
}

void report_fatal(std::string_view message, const rw_core::SourceLocation& where) {
  const std::string place = place_of(where);
  const std::string thread = thread_name();
  const std::string stack = backtrace_text();
  const std::uint64_t now = gamelog::now_seconds();
  gamelog::write_line(cat("FATAL: panic on thread '", thread, "': ", message, " at ", place));

  std::optional<fs::path> report;
  if (auto folder = gamelog::log_dir()) {
    const auto log = gamelog::log_path();
    const std::string body = cat(heading(), "time: ", gamelog::stamp(now), " UTC\n", "thread: ", thread, "\n",
                                 "panic: ", message, "\n", "at: ", place, "\n",
                                 "game log: ", log ? log->string() : std::string("(none)"), "\n\n", "backtrace:\n",
                                 stack, "\n");
    const auto last = last_crash();
    std::error_code ec;
    if (last && same_folder(last->parent_path(), *folder) && fs::is_regular_file(*last, ec)) {
      if (append_existing(*last, body)) report = *last;
    } else if (auto written = write_crash_file(*folder, now, static_cast<std::uint32_t>(::getpid()), body)) {
      report = *written;
    }
    if (report) {
      gamelog::write_line(cat("FATAL: crash report: ", report->string()));
      set_last_crash(*report);
    }
  }
  call_previous(message, where);
  if (!on_guarded_thread())
    show_once(kErrorTitle, panic_dialog_text(message, report, gamelog::log_path(), std::nullopt));
}

void end_fatal() {
  gamelog::finish();
  std::_Exit(101);
}

Guarded::Guarded(EmergencySave save) {
  std::lock_guard lock(state().guard_mutex);
  state().guarded = std::this_thread::get_id();
  state().save = std::move(save);
}

Guarded::~Guarded() {
  std::lock_guard lock(state().guard_mutex);
  state().guarded.reset();
  state().save = nullptr;
}

void startup_error(std::string_view message) {
  gamelog::write_line(cat("FATAL: ", message));
  std::string text = cat("Emberlane could not start.\n\n", message, "\n");
  if (auto log = gamelog::log_path()) text += cat("\nThe game log is:\n", log->string(), "\n");
  show_once("Emberlane - cannot start", text);
}

void finish_guarded_panic(std::string_view payload, const SaveOutcome& outcome) {
  const std::string save_line = outcome.written ? cat("emergency save written: ", outcome.text)
                                                : cat("emergency save failed: ", outcome.text);
  gamelog::write_line(cat("FATAL: ", save_line));
  const auto last = last_crash();
  if (last) (void)append_existing(*last, cat("\n", save_line, "\n"));
  show_once(kErrorTitle, panic_dialog_text(payload, last, gamelog::log_path(), outcome));
}

rw_core::Result<fs::path> write_crash_file(const fs::path& folder, std::uint64_t time, std::uint32_t pid,
                                           std::string_view text) {
  using rw_core::Error;
  using rw_core::ErrorKind;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return Error(ErrorKind::Io, cat("cannot create ", folder.string(), ": ", ec.message()));
  const fs::path path = folder / cat("crash-", gamelog::stamp(time), "-", pid, ".txt");
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return Error(ErrorKind::Io, cat("cannot write ", path.string(), ": ", util::errno_text(errno)));
  const bool ok = util::write_all(fd, text) && ::fsync(fd) == 0;
  const int err = errno;
  ::close(fd);
  if (!ok) return Error(ErrorKind::Io, cat("cannot write ", path.string(), ": ", util::errno_text(err)));
  gamelog::rotate(folder, "crash-", ".txt", 10);
  return path;
}

std::string files_paragraph(const std::optional<fs::path>& report, const std::optional<fs::path>& log) {
  std::string out;
  if (report) out += cat("\nThe error report was saved to:\n", report->string(), "\n");
  if (log) out += cat("\nThe game log is:\n", log->string(), "\n");
  if (report || log) out += "\nPlease send these files when you report the problem.\n";
  return out;
}

std::string panic_dialog_text(std::string_view message, const std::optional<fs::path>& report,
                              const std::optional<fs::path>& log, const std::optional<SaveOutcome>& outcome) {
  std::string out = cat("Emberlane has stopped because of an internal error.\n\n", first_line(message), "\n");
  out += files_paragraph(report, log);
  if (!outcome) {
    out += "\nYour saves were not touched.\n";
  } else if (outcome->written) {
    out += cat("\nYour game was saved as:\n", outcome->text, "\n(your other saves were not touched)\n");
  } else {
    out += cat("\nYour game could not be saved automatically (", outcome->text,
               "). Your other saves were not touched.\n");
  }
  return out;
}

void show_once(std::string_view title, std::string_view text) {
  if (!gamelog::is_player_run() || no_dialog()) return;
  if (state().dialog_shown.exchange(true)) return;
  Presenter presenter;
  {
    std::lock_guard lock(state().presenter_mutex);
    presenter = state().presenter;
  }
  if (presenter) {
    presenter(title, text);
  } else {
    (void)util::write_all(2, cat(title, ": ", text, "\n"));
  }
}

bool ask_yes_no(std::string_view title, std::string_view question) {
  if (!gamelog::is_player_run() || no_dialog()) return false;
  Asker asker;
  {
    std::lock_guard lock(state().asker_mutex);
    asker = state().asker;
  }
  if (asker) return asker(title, question);
  (void)util::write_all(2, cat(title, ": ", question, "\n"));
  return false;
}

std::string emergency_save_name(std::string_view player, std::uint64_t time) {
  const std::string name = saves::clean_player(player).value_or("Player");
  return cat(name, "~CRASH-", gamelog::stamp(time), ".sav");
}

std::optional<fs::path> last_crash() {
  std::lock_guard lock(state().last_mutex);
  return state().last_crash;
}

}  // namespace emberlane::crash
