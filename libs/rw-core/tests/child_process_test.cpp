#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "rw/core/child_process.hpp"
#include "rw/core/unique_fd.hpp"

namespace {

struct Ran {
  int spawned = -1;
  int status = -1;
  std::string out;
};

// Runs `script` under /bin/sh with its standard output on a pipe we read.
Ran run_sh(const std::string& script) {
  int fds[2];
  EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  rw_core::UniqueFd read_end(fds[0]), write_end(fds[1]);
  rw_core::ChildSpawn spec;
  spec.argv = {"/bin/sh", "-c", script};
  spec.out = write_end.get();
  Ran r;
  pid_t pid = -1;
  r.spawned = rw_core::spawn_child(spec, pid);
  write_end.reset();
  if (r.spawned != 0) return r;
  char buf[4096];
  ssize_t n = 0;
  while ((n = ::read(read_end.get(), buf, sizeof buf)) > 0) r.out.append(buf, static_cast<std::size_t>(n));
  while (::waitpid(pid, &r.status, 0) < 0 && errno == EINTR) {
  }
  return r;
}

}  // namespace

TEST(ChildProcess, InheritsOnlyItsStandardStreams) {
  // A descriptor left open across exec on purpose: the child must not get it.
  const int leaky = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaky, 3);
  const Ran r = run_sh("ls /proc/$$/fd; read x || echo no-input");
  ::close(leaky);
  ASSERT_EQ(r.spawned, 0);
  EXPECT_EQ(r.out, "0\n1\n2\nno-input\n");
  EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0);
}

TEST(ChildProcess, StartsWithNothingBlockedAndDefaultSignals) {
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGTERM);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &block, &old), 0);
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGPIPE, &ignore, &previous), 0);
  const Ran r = run_sh("exec grep -E '^Sig(Blk|Ign)' /proc/self/status");
  sigaction(SIGPIPE, &previous, nullptr);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ASSERT_EQ(r.spawned, 0);
  const std::size_t blk = r.out.find("SigBlk:\t"), ign = r.out.find("SigIgn:\t");
  ASSERT_NE(blk, std::string::npos);
  ASSERT_NE(ign, std::string::npos);
  EXPECT_EQ(std::stoull(r.out.substr(blk + 8, 16), nullptr, 16), 0u);
  // Whatever else the test runner ignores, the ending signals are back at
  // their defaults.
  const unsigned long long ignored = std::stoull(r.out.substr(ign + 8, 16), nullptr, 16);
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) EXPECT_EQ((ignored >> (sig - 1)) & 1, 0u) << sig;
}

TEST(ChildProcess, FailuresToStart) {
  pid_t pid = -1;
  EXPECT_EQ(rw_core::spawn_child({}, pid), EINVAL);
  rw_core::ChildSpawn missing;
  missing.argv = {"/nonexistent/program"};
  EXPECT_EQ(rw_core::spawn_child(missing, pid), ENOENT);
  // A bare name is only looked up through PATH when asked.
  rw_core::ChildSpawn bare;
  bare.argv = {"true"};
  EXPECT_EQ(rw_core::spawn_child(bare, pid), ENOENT);
  bare.search_path = true;
  ASSERT_EQ(rw_core::spawn_child(bare, pid), 0);
  int status = -1;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(ChildProcess, KillAndReapEndsARunningChild) {
  rw_core::ChildSpawn spec;
  spec.argv = {"/bin/sleep", "60"};
  pid_t pid = -1;
  ASSERT_EQ(rw_core::spawn_child(spec, pid), 0);
  rw_core::kill_and_reap(pid);
  // Reaped: nothing is left to wait for.
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}
