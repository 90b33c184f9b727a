#include "util/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "rw/core/child_process.hpp"
#include "rw/core/unique_fd.hpp"

namespace rw_platform::detail {

namespace {

using Clock = std::chrono::steady_clock;

using rw_core::kill_and_reap;
using Fd = rw_core::UniqueFd;

struct Pipe {
  Fd read, write;
};

bool make_pipe(Pipe& p) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  p.read.reset(fds[0]);
  p.write.reset(fds[1]);
  return true;
}

void set_nonblocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Writes to a pipe whose reader may be gone turn into EPIPE errors instead of
// a SIGPIPE for the whole process, for as long as this lives on the thread.
class PipeSignalGuard {
 public:
  PipeSignalGuard() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &set_, &old_);
  }
  ~PipeSignalGuard() {
    if (!was_pending_) {
      // Take the SIGPIPE our own writes raised, so it never arrives.
      const timespec zero{0, 0};
      while (sigtimedwait(&set_, nullptr, &zero) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  PipeSignalGuard(const PipeSignalGuard&) = delete;
  PipeSignalGuard& operator=(const PipeSignalGuard&) = delete;

 private:
  sigset_t set_, old_;
  bool was_pending_ = false;
};

int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return left > 1000 ? 1000 : static_cast<int>(left);
}

}  // namespace

ChildRun run_child(const ChildSpec& spec) {
  ChildRun run;
  if (spec.argv.empty()) {
    run.error = std::strerror(EINVAL);
    return run;
  }
  Pipe in, out;
  if ((spec.input && !make_pipe(in)) || (spec.capture_output && !make_pipe(out))) {
    run.error = std::strerror(errno);
    return run;
  }

  rw_core::ChildSpawn spawn;
  spawn.argv = spec.argv;
  spawn.search_path = true;
  spawn.in = in.read.get();     // none without input: /dev/null
  spawn.out = out.write.get();  // none without capture: /dev/null
  pid_t pid = -1;
  const int spawned = rw_core::spawn_child(spawn, pid);
  in.read.reset();
  out.write.reset();
  if (spawned != 0) {
    run.error = std::strerror(spawned);
    return run;
  }

  // The process's end is watched through a pidfd where the kernel has them.
  Fd exited(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  const auto deadline = Clock::now() + spec.timeout;
  PipeSignalGuard pipe_guard;
  std::string_view pending = spec.input.value_or(std::string_view());
  std::optional<std::string> write_error, read_error;
  if (in.write.get() >= 0) {
    set_nonblocking(in.write.get());
    if (pending.empty()) in.write.reset();
  }
  if (out.read.get() >= 0) set_nonblocking(out.read.get());
  int status = 0;

  // Whether the child has ended (and is reaped); a failed wait ends the run.
  auto reap_if_done = [&]() -> bool {
    const pid_t got = ::waitpid(pid, &status, WNOHANG);
    if (got == pid) return true;
    if (got < 0 && errno != EINTR) {
      run.outcome = ChildRun::Outcome::WaitFailed;
      run.error = std::strerror(errno);
      kill_and_reap(pid);
      return true;
    }
    return false;
  };

  while (true) {
    if (in.write.get() < 0 && out.read.get() < 0 && reap_if_done()) break;
    const int wait_ms = remaining_ms(deadline);
    if (wait_ms == 0) {
      kill_and_reap(pid);
      run.outcome = ChildRun::Outcome::TimedOut;
      return run;
    }
    pollfd fds[3];
    nfds_t n = 0;
    if (in.write.get() >= 0) fds[n++] = {in.write.get(), POLLOUT, 0};
    if (out.read.get() >= 0) fds[n++] = {out.read.get(), POLLIN, 0};
    if (in.write.get() < 0 && out.read.get() < 0) {
      if (exited.get() >= 0) {
        fds[n++] = {exited.get(), POLLIN, 0};
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
    }
    if (::poll(fds, n, wait_ms) < 0) {
      if (errno == EINTR) continue;
      run.outcome = ChildRun::Outcome::WaitFailed;
      run.error = std::strerror(errno);
      kill_and_reap(pid);
      return run;
    }
    for (nfds_t i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == in.write.get()) {
        const ssize_t w = ::write(in.write.get(), pending.data(), pending.size());
        if (w >= 0) {
          pending.remove_prefix(static_cast<std::size_t>(w));
        } else if (errno != EAGAIN && errno != EINTR) {
          write_error = std::strerror(errno);
          pending = {};
        }
        if (pending.empty()) in.write.reset();
      } else if (fds[i].fd == out.read.get()) {
        char buf[65536];
        const ssize_t r = ::read(out.read.get(), buf, sizeof buf);
        if (r > 0) {
          if (run.output.size() + static_cast<std::size_t>(r) > spec.output_limit) {
            kill_and_reap(pid);
            run.outcome = ChildRun::Outcome::OutputTooLarge;
            run.output.clear();
            return run;
          }
          run.output.append(buf, static_cast<std::size_t>(r));
        } else if (r == 0) {
          out.read.reset();
        } else if (errno != EAGAIN && errno != EINTR) {
          read_error = std::strerror(errno);
          out.read.reset();
        }
      }
    }
  }

  if (run.outcome == ChildRun::Outcome::WaitFailed) return run;
  run.outcome = ChildRun::Outcome::Exited;
  if (WIFSIGNALED(status)) {
    run.signal = WTERMSIG(status);
  } else {
    run.exit_code = WEXITSTATUS(status);
  }
  // A tool that exits with an error says more than the broken pipe it left.
  if (run.succeeded() && write_error) {
    run.outcome = ChildRun::Outcome::WriteFailed;
    run.error = *write_error;
  } else if (run.succeeded() && read_error) {
    run.outcome = ChildRun::Outcome::ReadFailed;
    run.error = *read_error;
  }
  return run;
}

}  // namespace rw_platform::detail
