#include "support.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace emberlane::testing {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& path, const std::string& text) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

fs::path only_file(const fs::path& folder, const std::string& prefix) {
  std::vector<std::string> found;
  for (const auto& name : names_in(folder))
    if (name.rfind(prefix, 0) == 0) found.push_back(name);
  EXPECT_EQ(found.size(), 1u) << "files starting with " << prefix << " in " << folder;
  return found.empty() ? fs::path() : folder / found.front();
}

namespace {

bool dropped(std::string_view entry) {
  const std::string_view name = entry.substr(0, entry.find('='));
  static constexpr std::string_view kDropped[] = {"HOME", "LOCALAPPDATA", "USERPROFILE", "RUNEWARDEN_INSTALL"};
  if (std::find(std::begin(kDropped), std::end(kDropped), name) != std::end(kDropped)) return true;
  return name.rfind("XDG_", 0) == 0 || (name.rfind("EMBERLANE_", 0) == 0 && name != "EMBERLANE_GPU_REQUIRED");
}

void drain(int fd, std::string& into, bool& open) {
  char buf[4096];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  if (n > 0) {
    into.append(buf, static_cast<std::size_t>(n));
  } else if (n == 0 || errno != EINTR) {
    open = false;
  }
}

}  // namespace

Ran run(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& home,
        const std::map<std::string, std::string>& env) {
  std::vector<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e)
    if (!dropped(*e)) entries.emplace_back(*e);
  const std::map<std::string, fs::path> folders = {{"HOME", home},
                                                   {"XDG_DATA_HOME", home / ".local" / "share"},
                                                   {"XDG_CONFIG_HOME", home / ".config"},
                                                   {"XDG_CACHE_HOME", home / ".cache"}};
  for (const auto& [name, value] : folders)
    if (!env.count(name)) entries.push_back(name + "=" + value.string());
  for (const auto& [name, value] : env) entries.push_back(name + "=" + value);

  std::vector<char*> envp;
  for (auto& e : entries) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string path = program.string();
  std::vector<std::string> args = arguments;
  std::vector<char*> argv{path.data()};
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::execve(path.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  Ran ran;
  bool out_open = true, err_open = true;
  while (out_open || err_open) {
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    if (::poll(fds, 2, 60000) <= 0) break;
    if (out_open && (fds[0].revents & (POLLIN | POLLHUP)) != 0) drain(out[0], ran.out, out_open);
    if (err_open && (fds[1].revents & (POLLIN | POLLHUP)) != 0) drain(err[0], ran.err, err_open);
  }
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ran;
}

fs::path emberlane_exe() { return fs::path(EMBERLANE_EXE); }

fs::path copy_emberlane_to(const fs::path& folder) {
  fs::create_directories(folder);
  const fs::path copy = folder / "emberlane";
  fs::copy_file(emberlane_exe(), copy, fs::copy_options::overwrite_existing);
  fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  return copy;
}

}  // namespace emberlane::testing
