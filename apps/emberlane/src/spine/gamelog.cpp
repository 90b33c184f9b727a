#include "spine/gamelog.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "rw/core/debug.hpp"
#include "rw/core/text.hpp"
#include "rw/install/folders.hpp"
#include "spine/args.hpp"
#include "spine/version.hpp"
#include "util/fd.hpp"

namespace emberlane::gamelog {
namespace {

using Clock = std::chrono::steady_clock;

struct Sink {
  fs::path path;
  fs::path folder;
  Clock::time_point start;
  int fd = -1;
  bool at_line_start = true;
  bool player = false;
  std::string out;    // the prefixed chunk being written
  std::string lower;  // the chunk with its ASCII letters in lower case
};

// One redirected standard stream.
struct Tee {
  int stream = -1;      // 1 or 2
  int saved = -1;       // the stream's console descriptor, kept for restoring
  int write_end = -1;   // the pipe's end the stream now writes into
  std::future<void> done;
};

// Process-wide state. Never destroyed: a pump thread or a fatal-error path may
// still use it while the process ends.
struct State {
  std::mutex sink_mutex;
  std::atomic<std::thread::id> sink_owner{};
  std::optional<Sink> sink;

  std::mutex tees_mutex;
  std::vector<Tee> tees;

  std::atomic<bool> player_without_log{false};
  std::atomic<std::uint64_t> syncs{0};
  std::atomic<int> log_fd{-1};
  std::array<std::atomic<int>, 3> saved_fd{-1, -1, -1};
};

State& state() {
  static State* s = new State;
  return *s;
}

// The sink's lock. A thread that already holds it (a fatal error raised while
// it was writing) goes on without locking again instead of waiting forever.
class SinkLock {
 public:
  SinkLock() {
    State& s = state();
    if (s.sink_owner.load(std::memory_order_acquire) == std::this_thread::get_id()) return;
    s.sink_mutex.lock();
    s.sink_owner.store(std::this_thread::get_id(), std::memory_order_release);
    owned_ = true;
  }
  ~SinkLock() {
    if (!owned_) return;
    State& s = state();
    s.sink_owner.store(std::thread::id(), std::memory_order_release);
    s.sink_mutex.unlock();
  }
  SinkLock(const SinkLock&) = delete;
  SinkLock& operator=(const SinkLock&) = delete;

 private:
  bool owned_ = false;
};

// The options that mark a run as a tool run, which keeps no log by default.
constexpr std::array<std::string_view, 11> kToolOptions = {
    "out", "help", "smoke", "serve", "steps", "frames", "version", "headless", "scenario", "metadata", "max-frames",
};

// Words that make a chunk worth forcing to disk at once.
constexpr std::array<std::string_view, 7> kTrouble = {
    "error", "panic", "fatal", "fault", "failed", "device lost", "out of memory",
};

// Matched on the raw bytes: decoding them as UTF-8 with replacement would
// only ever replace bytes that are not ASCII, so the ASCII words match alike.
bool mentions_trouble(std::string_view chunk, std::string& lower) {
  lower.resize(chunk.size());
  // A plain loop over two arrays, without branches, so that the compiler can
  // work on many bytes at once.
  const char* in = chunk.data();
  char* out = lower.data();
  for (std::size_t i = 0; i < chunk.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(in[i]);
    out[i] = static_cast<char>(b | (static_cast<std::uint8_t>(b - 'A') < 26 ? 0x20 : 0));
  }
  return std::any_of(kTrouble.begin(), kTrouble.end(), [&](std::string_view word) {
    return ::memmem(lower.data(), lower.size(), word.data(), word.size()) != nullptr;
  });
}

bool has_prefix(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool has_suffix(std::string_view s, std::string_view x) {
  return s.size() >= x.size() && s.substr(s.size() - x.size()) == x;
}

std::string system_line() {
  struct utsname u {};
  std::string arch = ::uname(&u) == 0 ? std::string(u.machine) : std::string("unknown");
  return rw_core::cat("system: linux ", arch);
}

std::string exe_path() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return "(unknown)";
  return exe.string();
}

void no_log(const fs::path& folder, const std::string& reason, const LogMode& mode) {
  const std::string line = rw_core::cat("emberlane: no game log (cannot write ", folder.string(), ": ", reason, ")\n");
  util::write_all(2, line);
  if (mode.kind == LogMode::Kind::Default) state().player_without_log.store(true);
}

void install_sink(Sink sink) {
  State& s = state();
  SinkLock lock;
  if (s.sink) ::close(s.sink->fd);
  s.log_fd.store(sink.fd);
  s.sink = std::move(sink);
}

// Sends one standard stream through a pipe whose pump copies it to the
// console and the log. On any failure the stream stays as it was.
void redirect(int stream) {
  State& s = state();
  int p[2];
  if (::pipe2(p, O_CLOEXEC) != 0) return;
  const int console = ::fcntl(stream, F_DUPFD_CLOEXEC, 3);
  const int saved = ::fcntl(stream, F_DUPFD_CLOEXEC, 3);
  if (console < 0 || saved < 0 || ::dup2(p[1], stream) < 0) {
    for (int fd : {p[0], p[1], console, saved})
      if (fd >= 0) ::close(fd);
    return;
  }
  auto done = spawn_pump(p[0], console);
  if (!done) {
    ::dup2(saved, stream);
    for (int fd : {saved, p[1], p[0], console}) ::close(fd);
    return;
  }
  s.saved_fd[static_cast<std::size_t>(stream)].store(saved);
  std::lock_guard lock(s.tees_mutex);
  s.tees.push_back(Tee{stream, saved, p[1], std::move(*done)});
}

}  // namespace

LogMode mode_for(const std::vector<std::string>& arguments, const std::optional<std::string>& override_dir) {
  std::optional<std::string> folder;
  std::optional<std::string> command;
  bool tool = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const auto word = args::option_word(arguments[i]);
    if (!word) {
      if (!command) command = arguments[i];
      continue;
    }
    std::optional<std::string_view> value = word->inline_value;
    if (!value && args::is_valued(word->name) && i + 1 < arguments.size()) value = arguments[++i];
    if (word->name == "log-dir" && value && !value->empty()) folder = std::string(*value);
    if (std::find(kToolOptions.begin(), kToolOptions.end(), word->name) != kToolOptions.end()) tool = true;
  }
  if (folder) return LogMode::in(*folder);
  if (override_dir && !override_dir->empty()) return LogMode::in(*override_dir);
  if (!tool && (!command || *command == "run")) return LogMode::by_default();
  return LogMode::none();
}

std::string header(std::uint64_t now, std::string_view exe, const std::vector<std::string>& arguments) {
  std::vector<std::string> shown;
  shown.reserve(arguments.size());
  for (const auto& a : arguments) shown.push_back(rw_core::lossy_utf8(a));
  return rw_core::cat(build::display_name(), " ", build::version(), " (", build::build_id(), ")\n",  //
                      "started: ", stamp(now), " UTC\n",                                              //
                      system_line(), "\n",                                                            //
                      "exe: ", exe, "\n",                                                             //
                      "arguments: ", rw_core::debug::to_debug(shown), "\n",                           //
                      "-----\n");
}

bool open_log(const LogMode& mode, const std::vector<std::string>& arguments) {
  if (mode.kind == LogMode::Kind::None) return false;
  const fs::path folder =
      mode.kind == LogMode::Kind::Folder ? mode.folder : rw_install::logs_dir(rw_install::exe_dir());
  const std::uint64_t now = now_seconds();
  const long pid = static_cast<long>(::getpid());
  const std::string head = header(now, exe_path(), arguments);

  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    no_log(folder, ec.message(), mode);
    return false;
  }
  rotate(folder, "emberlane-", ".log", 9);
  const fs::path path = folder / rw_core::cat("emberlane-", stamp(now), "-", pid, ".log");
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    no_log(folder, util::errno_text(errno), mode);
    return false;
  }
  if (!util::write_all(fd, head)) {
    const int err = errno;
    ::close(fd);
    no_log(folder, util::errno_text(err), mode);
    return false;
  }
  Sink sink;
  sink.path = path;
  sink.folder = folder;
  sink.start = Clock::now();
  sink.fd = fd;
  sink.player = mode.kind == LogMode::Kind::Default;
  install_sink(std::move(sink));
  return true;
}

bool start(const LogMode& mode, const std::vector<std::string>& arguments) {
  if (!open_log(mode, arguments)) return false;
  std::fflush(nullptr);
  redirect(1);
  // Lines reach the log as they are printed, not when a buffer fills.
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  redirect(2);
  return true;
}

void write_bytes(std::string_view bytes) {
  State& s = state();
  SinkLock lock;
  if (!s.sink) return;
  Sink& sink = *s.sink;
  const std::string prefix = time_prefix(Clock::now() - sink.start);
  sink.out.clear();
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t nl = bytes.find('\n', at);
    const std::size_t end = nl == std::string_view::npos ? bytes.size() : nl + 1;
    if (sink.at_line_start) sink.out += prefix;
    sink.out.append(bytes.data() + at, end - at);
    sink.at_line_start = nl != std::string_view::npos;
    at = end;
  }
  (void)util::write_all(sink.fd, sink.out);
  if (mentions_trouble(bytes, sink.lower)) {
    s.syncs.fetch_add(1, std::memory_order_relaxed);
    (void)::fsync(sink.fd);
  }
}

void write_line(std::string_view text) {
  if (!text.empty() && text.back() == '\n') {
    write_bytes(text);
  } else {
    write_bytes(rw_core::cat(text, "\n"));
  }
}

void finish() {
  State& s = state();
  std::fflush(nullptr);
  std::vector<Tee> tees;
  {
    std::lock_guard lock(s.tees_mutex);
    tees.swap(s.tees);
  }
  const auto deadline = Clock::now() + std::chrono::seconds(2);
  for (Tee& tee : tees) {
    s.saved_fd[static_cast<std::size_t>(tee.stream)].store(-1);
    ::dup2(tee.saved, tee.stream);
    ::close(tee.saved);
    ::close(tee.write_end);
    (void)tee.done.wait_until(deadline);
  }
  SinkLock lock;
  if (s.sink) (void)::fsync(s.sink->fd);
}

std::optional<fs::path> log_dir() {
  SinkLock lock;
  if (!state().sink) return std::nullopt;
  return state().sink->folder;
}

std::optional<fs::path> log_path() {
  SinkLock lock;
  if (!state().sink) return std::nullopt;
  return state().sink->path;
}

bool is_player_run() {
  SinkLock lock;
  if (state().sink) return state().sink->player;
  return state().player_without_log.load();
}

std::vector<fs::path> rotate(const fs::path& folder, std::string_view prefix, std::string_view suffix,
                             std::size_t keep) {
  std::vector<fs::path> deleted;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return deleted;
  std::vector<std::string> names;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code kind_ec;
    if (!fs::is_regular_file(it->path(), kind_ec) || kind_ec) continue;
    std::string name = it->path().filename().native();
    if (!rw_core::valid_utf8(name) || !has_prefix(name, prefix) || !has_suffix(name, suffix)) continue;
    names.push_back(std::move(name));
  }
  if (names.size() <= keep) return deleted;
  std::sort(names.begin(), names.end());
  for (std::size_t i = 0; i < names.size() - keep; ++i) {
    const fs::path p = folder / names[i];
    std::error_code rm_ec;
    if (fs::remove(p, rm_ec) && !rm_ec) deleted.push_back(p);
  }
  return deleted;
}

void pump(int read_fd, int console_fd) {
  std::array<char, 8192> buffer{};
  for (;;) {
    const ssize_t n = ::read(read_fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const std::string_view chunk(buffer.data(), static_cast<std::size_t>(n));
    write_bytes(chunk);
    (void)util::write_all(console_fd, chunk);
  }
  ::close(read_fd);
  ::close(console_fd);
}

std::optional<std::future<void>> spawn_pump(int read_fd, int console_fd) {
  std::promise<void> finished;
  std::future<void> done = finished.get_future();
  try {
    std::thread thread([read_fd, console_fd, finished = std::move(finished)]() mutable {
      ::pthread_setname_np(::pthread_self(), "game-log");
      pump(read_fd, console_fd);
      finished.set_value();
    });
    thread.detach();
  } catch (const std::system_error&) {
    return std::nullopt;
  }
  return done;
}

std::string time_prefix(std::chrono::nanoseconds elapsed) {
  const double seconds = std::chrono::duration<double>(elapsed).count();
  char buf[48];
  const int n = std::snprintf(buf, sizeof buf, "[+%8.3fs] ", seconds);
  if (n <= 0) return {};
  return std::string(buf, std::min(static_cast<std::size_t>(n), sizeof buf - 1));
}

std::uint64_t sync_count() { return state().syncs.load(); }

int signal_log_fd() { return state().log_fd.load(); }

void signal_restore_streams() {
  for (int stream : {1, 2}) {
    const int saved = state().saved_fd[static_cast<std::size_t>(stream)].load();
    if (saved >= 0) ::dup2(saved, stream);
  }
}

}  // namespace emberlane::gamelog
