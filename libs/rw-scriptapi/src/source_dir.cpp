#include "source_dir.hpp"

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "rw/core/text.hpp"

namespace rw_scriptapi::source_dir {

namespace fs = std::filesystem;

namespace {

std::string folded(const std::string& name) { return rw_core::ascii_lower(rw_core::lossy_utf8(name)); }

// Joins one component to `at`: the exact name when it exists, else the first
// entry of the folder whose name matches without regard to ASCII case.
bool step(fs::path& at, const fs::path& component) {
  const std::string name = component.string();
  if (name == "/" || name == "." || name == "..") {
    at /= component;
    return true;
  }
  std::error_code ec;
  fs::path exact = at / component;
  if (fs::exists(exact, ec)) {
    at = std::move(exact);
    return true;
  }
  const std::string want = folded(name);
  fs::directory_iterator it(at.empty() ? fs::path(".") : at, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (folded(it->path().filename().string()) == want) {
      at /= it->path().filename();
      return true;
    }
  }
  return false;
}

std::optional<std::vector<std::uint8_t>> read_all(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> replacement(const fs::path& folder, std::string_view script_path) {
  std::string relative(script_path);
  for (char& c : relative) {
    if (c == '\\') c = '/';
  }
  while (relative.starts_with("./")) relative.erase(0, 2);

  fs::path at;
  for (const fs::path& component : folder) {
    if (!step(at, component)) return std::nullopt;
  }
  // The script path stays inside the folder: an absolute path, or a parent
  // component above the folder, gives no replacement.
  const fs::path rel(relative);
  if (rel.has_root_path()) return std::nullopt;
  std::size_t depth = 0;
  for (const fs::path& component : rel) {
    const std::string name = component.string();
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (depth == 0) return std::nullopt;
      --depth;
    } else {
      ++depth;
    }
    if (!step(at, component)) return std::nullopt;
  }
  if (depth == 0) return std::nullopt;
  return read_all(at);
}

}  // namespace rw_scriptapi::source_dir
