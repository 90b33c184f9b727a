#include "rw/io/movie/transcoder.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "movie/child.hpp"
#include "movie/text_util.hpp"
#include "rw/core/child_process.hpp"
#include "rw/core/unique_fd.hpp"
#include "rw/core/text.hpp"

namespace rw_io {

using rw_core::cat;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Fd = rw_core::UniqueFd;
using rw_core::kill_and_reap;

namespace {

constexpr std::size_t kTailBytes = 8192;
constexpr std::size_t kStdoutCap = 16u << 20;
constexpr auto kPollInterval = std::chrono::milliseconds(25);

// Counts scratch folders created by this process; with the process id it keeps
// the names of parallel runs apart.
std::atomic<std::uint64_t> SCRATCH_COUNT{0};

std::string errno_text(int err) { return std::strerror(err); }

// A run's private scratch folder, removed with everything in it.
class Scratch {
 public:
  explicit Scratch(fs::path path) : path_(std::move(path)) {}
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Ends a child that is still running when the run is left early.
class ChildGuard {
 public:
  explicit ChildGuard(pid_t pid) : pid_(pid) {}
  ~ChildGuard() {
    if (pid_ > 0) kill_and_reap(pid_);
  }
  ChildGuard(const ChildGuard&) = delete;
  ChildGuard& operator=(const ChildGuard&) = delete;
  // The child has been waited for.
  void reaped() { pid_ = -1; }
  void kill() {
    kill_and_reap(pid_);
    pid_ = -1;
  }

 private:
  pid_t pid_;
};

std::uint64_t size_or_zero(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || st.st_size < 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

// The first `cap` bytes of a file, empty when it cannot be read.
std::string read_head(const fs::path& path, std::size_t cap) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  std::string out;
  if (fd.get() < 0) return out;
  char buf[64 * 1024];
  while (out.size() < cap) {
    const ssize_t n = ::read(fd.get(), buf, std::min(sizeof buf, cap - out.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

std::optional<std::int64_t> parse_signed(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // Magnitudes up to 2^63 so that the most negative value still parses.
  auto magnitude = movie_text::parse_unsigned(s, negative ? 9223372036854775808ull : 9223372036854775807ull);
  if (!magnitude || (!s.empty() && s.front() == '+')) return std::nullopt;
  if (!negative) return static_cast<std::int64_t>(*magnitude);
  return *magnitude == 0 ? 0 : -static_cast<std::int64_t>(*magnitude - 1) - 1;
}

Error stall_error(const movie_child::Launch& launch, pid_t pid, double best, const fs::path& stderr_log) {
  char best_text[64];
  std::snprintf(best_text, sizeof best_text, "%.1f", best);
  std::vector<std::string> lines{
      std::string(kNoProgressMarker),
      cat("ffmpeg showed no progress for ", std::chrono::duration_cast<std::chrono::seconds>(launch.stall_limit).count(),
          " s while ", launch.stage, " for ", launch.input, ": killed it (pid ", static_cast<long>(pid), ")"),
      cat("the last movie time it reported was ", best_text, " s; the stage failed instead of waiting out the ",
          std::chrono::duration_cast<std::chrono::seconds>(launch.timeout).count(), " s bound")};
  const std::string tail = read_tail(stderr_log);
  const std::string_view trimmed = movie_text::trim(tail);
  if (!trimmed.empty()) lines.push_back(cat("stderr tail: ", trimmed));
  return Error(ErrorKind::Io, std::move(lines));
}

}  // namespace

namespace movie_child {

std::string status_text(int status) {
  if ((status & 0x7F) != 0) return "a signal";
  return std::to_string((status >> 8) & 0xFF);
}

bool is_executable_file(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

Status require_program(const fs::path& program) {
  struct stat st {};
  if (::stat(program.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return {};
  return Error(ErrorKind::Unsupported, std::vector<std::string>{cat("ffmpeg was not found at ", program.string()),
                                                                "set RUNEWARDEN_FFMPEG to an existing ffmpeg, or put one on PATH"});
}

Result<Outcome> supervise(const Launch& launch) {
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (ec) return Error(ErrorKind::Io, std::vector<std::string>{"create the ffmpeg scratch directory", ec.message()});
  // mkdtemp makes a fresh folder only its owner may enter.
  std::string name =
      (temp / cat("emberlane-ffmpeg-", static_cast<long>(::getpid()), "-", SCRATCH_COUNT.fetch_add(1), "-XXXXXX")).string();
  if (::mkdtemp(name.data()) == nullptr) {
    return Error(ErrorKind::Io, std::vector<std::string>{cat("create the ffmpeg scratch directory ", name), errno_text(errno)});
  }
  const Scratch scratch{fs::path(name)};
  const fs::path progress_log = scratch.path() / "progress.log";
  const fs::path stderr_log = scratch.path() / "stderr.log";
  const fs::path stdout_log = scratch.path() / "stdout.log";

  std::vector<std::string> args;
  args.push_back(launch.program.string());
  if (launch.progress_file) {
    args.push_back("-progress");
    args.push_back("file:" + progress_log.string());
    args.push_back("-nostats");
  }
  args.insert(args.end(), launch.args.begin(), launch.args.end());

  const Fd err_fd(::open(stderr_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (err_fd.get() < 0) {
    return Error(ErrorKind::Io, std::vector<std::string>{cat("create the ffmpeg log ", stderr_log.string()), errno_text(errno)});
  }
  Fd out_fd;
  if (launch.capture_stdout) {
    out_fd.reset(::open(stdout_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (out_fd.get() < 0) {
      return Error(ErrorKind::Io, std::vector<std::string>{cat("create the ffmpeg log ", stdout_log.string()), errno_text(errno)});
    }
  }

  // Nothing else of this process is handed on to the encoder; its standard
  // input is /dev/null, and so is its output unless it is kept.
  rw_core::ChildSpawn spawn;
  spawn.argv = std::move(args);
  spawn.out = out_fd.get();
  spawn.err = err_fd.get();
  pid_t pid = -1;
  const int spawned = rw_core::spawn_child(spawn, pid);
  if (spawned != 0) return Error(ErrorKind::Io, std::vector<std::string>{launch.start_line, errno_text(spawned)});
  ChildGuard child(pid);

  const auto start = Clock::now();
  std::optional<Clock::time_point> deadline;
  if (launch.timeout <= Clock::time_point::max() - start) deadline = start + launch.timeout;
  auto last_activity = start;
  double best = 0.0;
  ProgressThrottle throttle;
  std::uint64_t seen_progress = 0, seen_stderr = 0, seen_stdout = 0;
  const bool reporting = launch.progress.callback && *launch.progress.callback && launch.progress.total_seconds > 0.0;

  while (true) {
    int status = 0;
    const pid_t waited = ::waitpid(pid, &status, WNOHANG);
    if (waited < 0 && errno != EINTR) {
      const int err = errno;
      child.kill();
      return Error(ErrorKind::Io, std::vector<std::string>{
                                      cat("wait for ", launch.program.string(), " (pid ", static_cast<long>(pid), ")"), errno_text(err)});
    }
    if (waited == pid) {
      child.reaped();
      Outcome outcome{RunOutput{status, read_tail(stderr_log)}, {}};
      if (launch.capture_stdout) outcome.stdout_text = read_head(stdout_log, kStdoutCap);
      return outcome;
    }

    const std::uint64_t progress_size = size_or_zero(progress_log);
    const std::uint64_t stderr_size = size_or_zero(stderr_log);
    const std::uint64_t stdout_size = launch.capture_stdout ? size_or_zero(stdout_log) : 0;
    const bool activity = progress_size != seen_progress || stderr_size != seen_stderr || stdout_size != seen_stdout;
    if (progress_size != seen_progress) {
      if (auto seconds = last_progress_seconds(read_head(progress_log, SIZE_MAX)); seconds && *seconds > best) best = *seconds;
    }
    if (reporting) {
      const double fraction = std::clamp(best / launch.progress.total_seconds, 0.0, 1.0);
      if (auto step = throttle.step(fraction)) (*launch.progress.callback)(*step);
    }
    const auto now = Clock::now();
    if (activity) last_activity = now;
    if (launch.stop != nullptr && launch.stop->load()) {
      child.kill();
      return stopped();
    }
    if (deadline && now >= *deadline) {
      child.kill();
      return Error(ErrorKind::Io,
                   std::vector<std::string>{
                       cat("ffmpeg exceeded the ", std::chrono::duration_cast<std::chrono::seconds>(launch.timeout).count(),
                           " s bound and was killed (pid ", static_cast<long>(pid), ") while ", launch.stage, " for ", launch.input),
                       "raise timeout_seconds only if the machine is this slow"});
    }
    const auto idle = now > last_activity ? now - last_activity : Clock::duration::zero();
    if (idle >= launch.stall_limit) {
      child.kill();
      return stall_error(launch, pid, best, stderr_log);
    }
    seen_progress = progress_size;
    seen_stderr = stderr_size;
    seen_stdout = stdout_size;
    std::this_thread::sleep_for(kPollInterval);
  }
}

}  // namespace movie_child

Result<Transcoder> Transcoder::locate() {
  const char* named = std::getenv("RUNEWARDEN_FFMPEG");
  Transcoder t;
  if (named != nullptr && *named != '\0') {
    struct stat st {};
    if (::stat(named, &st) != 0 || !S_ISREG(st.st_mode)) {
      return Error(ErrorKind::Unsupported,
                   std::vector<std::string>{cat("RUNEWARDEN_FFMPEG names ", named, ", which is not a file"),
                                            "unset it to search PATH, or point it at an ffmpeg executable"});
    }
    t.program = named;
    return t;
  }
  // Only absolute entries count: an empty or relative entry would run a
  // program from whatever folder the process happens to be in.
  const char* path = std::getenv("PATH");
  std::string_view entries = path != nullptr ? path : "";
  while (path != nullptr) {
    const std::size_t colon = entries.find(':');
    const std::string_view entry = entries.substr(0, colon);
    if (!entry.empty() && entry.front() == '/') {
      const fs::path candidate = fs::path(entry) / "ffmpeg";
      if (movie_child::is_executable_file(candidate)) {
        t.program = candidate;
        return t;
      }
    }
    if (colon == std::string_view::npos) break;
    entries.remove_prefix(colon + 1);
  }
  return Error(ErrorKind::Unsupported, {"ffmpeg was not found: it is not on PATH and RUNEWARDEN_FFMPEG is unset",
                                        "video.transcode shells out to ffmpeg; it is not a build or run dependency",
                                        "install ffmpeg, or set RUNEWARDEN_FFMPEG to its executable"});
}

Result<RunOutput> Transcoder::run_args(const std::vector<std::string>& args, const fs::path& input, std::string_view stage,
                                       StopFlag stop, const RunProgress& progress) const {
  movie_child::Launch launch;
  launch.program = program;
  launch.args = args;
  launch.start_line = cat("start ", program.string(), " to run ", stage);
  launch.stage = std::string(stage);
  launch.input = input.string();
  launch.timeout = timeout;
  launch.stall_limit = stall_limit;
  launch.stop = stop;
  launch.progress = progress;
  RW_TRY_ASSIGN(auto outcome, movie_child::supervise(launch));
  return std::move(outcome.output);
}

Status Transcoder::run(const std::vector<std::string>& args, const fs::path& input, std::string_view stage, StopFlag stop,
                       const RunProgress& progress) const {
  RW_TRY(movie_child::require_program(program));
  std::vector<std::string> copy = args;
  if (limit_threads) cap_threads(copy);
  RW_TRY_ASSIGN(RunOutput out, run_args(copy, input, stage, stop, progress));
  if (out.status == 0) return {};
  std::string joined;
  for (const auto& a : copy) {
    if (!joined.empty()) joined += ' ';
    joined += movie_text::utf8_lossy(a);
  }
  return Error(ErrorKind::Io,
               std::vector<std::string>{cat("ffmpeg exited with status ", movie_child::status_text(out.status), " producing the ",
                                            stage, " for ", input.string()),
                                        cat("stderr tail: ", movie_text::trim(out.stderr_tail)), cat("args: ", joined)});
}

void cap_threads(std::vector<std::string>& args) {
  const auto at = std::find(args.begin(), args.end(), "-map");
  args.insert(at, {"-threads", "2"});
}

std::string read_tail(const fs::path& path) {
  const Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return {};
  struct stat st {};
  const std::uint64_t length = ::fstat(fd.get(), &st) == 0 && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  const std::uint64_t from = length > kTailBytes ? length - kTailBytes : 0;
  if (::lseek(fd.get(), static_cast<off_t>(from), SEEK_SET) < 0) return {};
  std::string bytes;
  char buf[kTailBytes];
  while (bytes.size() < kTailBytes) {
    const ssize_t n = ::read(fd.get(), buf, kTailBytes - bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {};
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  return movie_text::utf8_lossy(bytes);
}

Error stopped() { return Error(ErrorKind::Io, {"the conversion was stopped on request", kStoppedMarker}); }

bool is_stopped(const Error& error) { return error.display().find(kStoppedMarker) != std::string::npos; }

bool is_stalled(const Error& error) { return error.display().find(kNoProgressMarker) != std::string::npos; }

std::optional<double> last_progress_seconds(std::string_view text) {
  const std::vector<std::string_view> lines = movie_text::lines_of(text);
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    const std::string_view line = *it;
    if (line.size() < 12) continue;
    const std::string_view key = line.substr(0, 12);
    if (key != "out_time_us=" && key != "out_time_ms=") continue;
    // Both keys carry microseconds.
    const auto value = parse_signed(movie_text::trim(line.substr(12)));
    if (value && *value >= 0) return static_cast<double>(*value) / 1'000'000.0;
  }
  return std::nullopt;
}

std::optional<double> ProgressThrottle::step(double fraction) {
  if (fraction > last_ + 0.005 || (last_ < 1.0 && fraction == 1.0)) {
    last_ = fraction;
    return fraction;
  }
  return std::nullopt;
}

std::string encoder_path(const fs::path& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  return "file:" + (ec ? path : absolute).string();
}

}  // namespace rw_io
