#include "spawn.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

extern char** environ;

namespace rw_install::detail {

namespace {

// Only async-signal-safe calls from here on in the forked children.
[[noreturn]] void fail_child(int pipe_fd, int err) {
  (void)!::write(pipe_fd, &err, sizeof err);
  ::_exit(127);
}

void close_inherited(int keep) {
  // Everything above the standard streams and `keep` (which is 3).
  if (::close_range(static_cast<unsigned>(keep) + 1, ~0u, 0) != 0) {
    for (int fd = keep + 1; fd < 1024; ++fd) ::close(fd);
  }
}

}  // namespace

std::optional<std::string> spawn_detached(const Detached& d) {
  // Everything the children need is built before the fork.
  std::vector<std::string> args;
  args.push_back(d.program.string());
  args.insert(args.end(), d.arguments.begin(), d.arguments.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> env_store;
  for (char** e = environ; e && *e; ++e) {
    const std::string_view entry(*e);
    const std::string_view name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& extra : d.environment) {
      if (std::string_view(extra).substr(0, extra.find('=')) == name) replaced = true;
    }
    if (!replaced) env_store.emplace_back(entry);
  }
  env_store.insert(env_store.end(), d.environment.begin(), d.environment.end());
  std::vector<char*> envp;
  for (std::string& e : env_store) envp.push_back(e.data());
  envp.push_back(nullptr);

  const std::string program = d.program.string();
  const std::string folder = d.working_folder ? d.working_folder->string() : std::string();
  const std::string output = d.output ? d.output->string() : std::string("/dev/null");

  int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0644);
  if (out < 0) out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  int report[2];
  if (in < 0 || out < 0 || ::pipe2(report, O_CLOEXEC) != 0) {
    const int err = errno;
    if (in >= 0) ::close(in);
    if (out >= 0) ::close(out);
    return std::strerror(err);
  }

  const pid_t child = ::fork();
  if (child < 0) {
    const int err = errno;
    ::close(in), ::close(out), ::close(report[0]), ::close(report[1]);
    return std::strerror(err);
  }
  if (child == 0) {
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild < 0) fail_child(report[1], errno);
    if (grandchild > 0) ::_exit(0);
    if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0 || ::dup2(report[1], 3) < 0) {
      fail_child(report[1], errno);
    }
    ::fcntl(3, F_SETFD, FD_CLOEXEC);
    close_inherited(3);
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) fail_child(3, errno);
    ::execve(program.c_str(), argv.data(), envp.data());
    fail_child(3, errno);
  }
  ::close(in), ::close(out), ::close(report[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // The report pipe closes on a successful exec; otherwise it carries errno.
  int err = 0;
  ssize_t got = 0;
  do {
    got = ::read(report[0], &err, sizeof err);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof err)) return std::strerror(err);
  return std::nullopt;
}

}  // namespace rw_install::detail
