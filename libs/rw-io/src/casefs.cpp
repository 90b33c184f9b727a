#include "rw/io/casefs.hpp"

#include <algorithm>
#include <system_error>

#include "lossy_text.hpp"
#include "rw/io/file.hpp"

namespace rw_io::casefs {
namespace {

namespace fs = std::filesystem;

bool ascii_equal_fold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool is_within(const fs::path& inner, const fs::path& outer) {
  auto [o, i] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  // A trailing empty component of `outer` ("/a/b/") matches anything.
  return o == outer.end() || (std::next(o) == outer.end() && o->empty());
}

// Follows symbolic links only where they stay inside the root.
class Walk {
 public:
  explicit Walk(const fs::path& root) : root_(root) {}

  // Whether `p` may be used: not a link, or a link whose target exists inside the root.
  bool usable(const fs::path& p, bool is_link) {
    if (!is_link) return true;
    std::error_code ec;
    if (!root_canonical_) {
      fs::path c = fs::canonical(root_, ec);
      if (ec) return false;
      root_canonical_ = std::move(c);
    }
    fs::path target = fs::canonical(p, ec);
    return !ec && is_within(target, *root_canonical_);
  }

 private:
  const fs::path& root_;
  std::optional<fs::path> root_canonical_;
};

}  // namespace

std::optional<std::vector<std::string_view>> parts(std::string_view relative) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i <= relative.size()) {
    std::size_t end = relative.find_first_of("/\\", i);
    if (end == std::string_view::npos) end = relative.size();
    std::string_view part = relative.substr(i, end - i);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") {
      if (out.size() == kMaxParts) return std::nullopt;
      out.push_back(part);
    }
    i = end + 1;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::optional<fs::path> resolve(const fs::path& root, std::string_view relative) {
  auto ps = parts(relative);
  if (!ps) return std::nullopt;
  Walk walk(root);
  fs::path current = root;
  for (std::string_view part : *ps) {
    fs::path piece(part);
    if (piece.is_absolute() || part.find(':') != std::string_view::npos) return std::nullopt;

    std::error_code ec;
    fs::path exact = current / piece;
    fs::file_status st = fs::symlink_status(exact, ec);
    bool is_link = !ec && fs::is_symlink(st);
    if (!ec && fs::exists(st) && (!is_link || fs::exists(fs::status(exact, ec))) && walk.usable(exact, is_link)) {
      current = std::move(exact);
      continue;
    }

    fs::directory_iterator it(current, ec);
    if (ec) return std::nullopt;
    std::optional<fs::path> found;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      const fs::path& candidate = it->path();
      std::string name = lossy::utf8(candidate.filename().native());
      if (!ascii_equal_fold(name, part)) continue;
      std::error_code link_ec;
      bool link = it->is_symlink(link_ec);
      if (link_ec || !walk.usable(candidate, link)) continue;
      found = candidate;
      break;
    }
    if (ec || !found) return std::nullopt;
    current = std::move(*found);
  }
  return current;
}

std::optional<std::vector<std::uint8_t>> read(const fs::path& root, std::string_view relative) {
  // Resolving first costs one metadata query per part when the exact spelling
  // exists, and keeps links that leave the root from being read through.
  auto path = resolve(root, relative);
  if (!path) return std::nullopt;
  auto bytes = read_file(*path);
  if (!bytes.ok()) return std::nullopt;
  return std::move(bytes).value();
}

}  // namespace rw_io::casefs
