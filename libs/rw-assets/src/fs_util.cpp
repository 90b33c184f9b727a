#include "fs_util.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "rw/core/debug.hpp"
#include "rw/core/text.hpp"
#include "rw/pack/format.hpp"

namespace rw_assets::gamedata::detail {

namespace fs = std::filesystem;

bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

bool is_dir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

std::optional<std::string> env_nonempty(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::string(v);
}

bool has_extension(const fs::path& p, std::string_view ext) {
  const std::string e = p.extension().native();
  return e.size() == ext.size() + 1 && rw_core::ascii_lower(std::string_view(e).substr(1)) == rw_core::ascii_lower(ext);
}

std::string lower_file_name(std::string_view name) {
  std::string text = rw_core::lossy_utf8(name);
  // The package names' lower case is the full Unicode mapping; a name it
  // would split or refuse keeps the ASCII form.
  if (text.find('\\') == std::string::npos && text != "." && text != "..") {
    if (auto n = rw_pack::normalise_name(text); n && n->find('/') == std::string::npos) return *n;
  }
  return rw_core::ascii_lower(text);
}

std::optional<std::vector<std::string_view>> relative_parts(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos) return std::nullopt;
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  if (parts.empty()) return std::nullopt;
  return parts;
}

std::optional<std::vector<std::uint8_t>> read_prefix_of(const fs::path& p, std::size_t n) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> out(std::min<std::size_t>(n, 1u << 20));
  std::size_t got = 0;
  while (got < n) {
    if (got == out.size()) out.resize(std::min(n, out.size() * 2));
    in.read(reinterpret_cast<char*>(out.data() + got), static_cast<std::streamsize>(out.size() - got));
    got += static_cast<std::size_t>(in.gcount());
    if (!in) break;
  }
  if (in.bad()) return std::nullopt;
  out.resize(got);
  return out;
}

void debug_fmt(std::string& out, const ArchiveView& v) {
  rw_core::debug::Struct s(out, "Archive");
  if (v.archive.memory()) {
    s.field("source", rw_core::debug::Raw{"Memory"});
  } else {
    s.field("source", v.archive.source().string());
  }
  s.field("entries", static_cast<std::uint64_t>(v.archive.entries().size())).field("len", v.archive.file_len());
  s.finish();
}

}  // namespace rw_assets::gamedata::detail
