#include "rw/install/env.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace rw_install {

std::optional<std::string> env_nonempty(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::string(v);
}

std::optional<std::filesystem::path> home_dir() {
  if (auto home = env_nonempty("HOME")) return std::filesystem::path(*home);
  struct passwd pw {};
  struct passwd* result = nullptr;
  char buf[4096];
  if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &result) == 0 && result != nullptr && result->pw_dir != nullptr &&
      result->pw_dir[0] != '\0')
    return std::filesystem::path(result->pw_dir);
  return std::nullopt;
}



std::optional<std::uint32_t> parse_u32(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}




std::optional<std::string> read_utf8(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || !valid_utf8(text)) return std::nullopt;
  return text;
}

}  // namespace rw_install

namespace rw_install {

std::optional<std::filesystem::path> absolute_lexical(const std::filesystem::path& path) {
  std::filesystem::path base;
  if (path.is_relative()) {
    std::error_code ec;
    base = std::filesystem::current_path(ec);
    if (ec) return std::nullopt;
  }
  std::filesystem::path out("/");
  auto add = [&](const std::filesystem::path& p) {
    for (const auto& part : p) {
      const auto& s = part.native();
      if (s.empty() || s == "." || s == "/") continue;
      out /= part;
    }
  };
  add(base);
  add(path);
  return out;
}

}  // namespace rw_install

namespace rw_install {

bool is_dir(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_directory(p, ec);
}

bool is_file(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

}  // namespace rw_install
