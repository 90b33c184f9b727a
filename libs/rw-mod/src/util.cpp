#include "util.hpp"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "rw/core/debug.hpp"
#include "rw/core/fnv.hpp"
#include "rw/core/text.hpp"
#include "rw/pack/format.hpp"

namespace rw_mod::detail {
namespace {

// Decodes one scalar at `i`; none for an invalid sequence (advances by 1).
std::optional<char32_t> decode(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  std::size_t n = 0;
  char32_t c = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    n = 1, c = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 2, c = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 3, c = b0 & 0x07, min = 0x10000;
  } else {
    ++i;
    return std::nullopt;
  }
  if (i + n >= s.size()) {
    ++i;
    return std::nullopt;
  }
  for (std::size_t k = 1; k <= n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return std::nullopt;
    }
    c = (c << 6) | (b & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return std::nullopt;
  }
  i += n + 1;
  return c;
}

bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

std::string trim(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t i = begin;
    auto c = decode(text, i);
    if (!c || !is_space(*c)) break;
    begin = i;
  }
  std::size_t end = begin;
  std::size_t i = begin;
  while (i < text.size()) {
    auto c = decode(text, i);
    if (!c || !is_space(*c)) end = i;
  }
  return std::string(text.substr(begin, end - begin));
}

std::size_t char_count(std::string_view text) {
  std::size_t n = 0;
  for (char ch : text) {
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
  }
  return n;
}

std::string quote_lit(std::string_view text) {
  std::string out;
  rw_core::debug::write_str(out, text);
  return out;
}

std::string lower(std::string_view text) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = text.find('/', start);
    const std::string_view piece = text.substr(start, slash == std::string_view::npos ? slash : slash - start);
    std::optional<std::string> folded;
    if (!piece.empty() && piece != "." && piece != ".." && piece.find('\\') == std::string_view::npos) {
      folded = rw_pack::normalise_name(piece);
    }
    out += folded && folded->find('/') == std::string::npos ? *folded : ascii_lower(piece);
    if (slash == std::string_view::npos) break;
    out += '/';
    start = slash + 1;
  }
  return out;
}

std::string lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t at = i;
    if (decode(bytes, i)) {
      out.append(bytes.substr(at, i - at));
    } else {
      out += "\xEF\xBF\xBD";
    }
  }
  return out;
}

std::string lossy(const std::filesystem::path& path) { return lossy(std::string_view(path.native())); }

std::uint64_t fnv(std::string_view bytes, std::uint64_t state) {
  return rw_core::fnv1a64({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, state);
}

std::string hex16(std::uint64_t value) { return rw_core::hex_padded(value, 16); }

bool plain_pieces(std::string_view text) {
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = text.find('/', start);
    const std::string_view piece = text.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (piece.empty() || piece == "." || piece == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

bool less_by_parts(std::string_view a, std::string_view b) {
  while (true) {
    if (a.empty() && b.empty()) return false;
    const std::size_t sa = a.find('/');
    const std::size_t sb = b.find('/');
    const std::string_view pa = a.substr(0, sa);
    const std::string_view pb = b.substr(0, sb);
    if (pa != pb) return pa < pb;
    // Equal pieces: the name that ends here comes first.
    const bool ea = sa == std::string_view::npos;
    const bool eb = sb == std::string_view::npos;
    if (ea || eb) return ea && !eb;
    a.remove_prefix(sa + 1);
    b.remove_prefix(sb + 1);
  }
}

std::string sys(const std::error_code& ec) { return ec.message(); }

bool is_dir(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

bool is_file(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

bool is_dir_inside(const std::filesystem::path& root, const std::filesystem::path& path) {
  return is_dir(path) && !link_below(root, path);
}

bool is_file_inside(const std::filesystem::path& root, const std::filesystem::path& path) {
  return is_file(path) && !link_below(root, path);
}

std::optional<std::filesystem::path> link_below(const std::filesystem::path& root, const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  const fs::path rel = path.lexically_relative(root);
  if (rel.empty() || *rel.begin() == "..") return std::nullopt;
  fs::path at = root;
  for (const fs::path& part : rel) {
    if (part == ".") continue;
    at /= part;
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(at, ec);
    if (st.type() == fs::file_type::symlink) return at;
    if (ec || st.type() != fs::file_type::directory) break;
  }
  return std::nullopt;
}

std::string link_refused(const std::filesystem::path& link) {
  return rw_core::cat(link.string(), " is a symbolic link; a mod folder is read without following links");
}

TextResult<std::optional<std::vector<std::uint8_t>>> read_mod_file(const std::filesystem::path& root,
                                                                  const std::filesystem::path& path,
                                                                  std::uint64_t limit, bool absent_unless_file) {
  if (auto link = link_below(root, path)) return fail(link_refused(*link));
  return read_limited_file(path, limit, absent_unless_file);
}

namespace {
constexpr std::size_t kMaxJsonDepth = 256;

// The deepest nesting of arrays and objects, strings skipped.
std::size_t nesting(std::string_view bytes) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}
}  // namespace

TextResult<nlohmann::json> parse_json(std::string_view bytes) {
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    return fail("a byte-order mark at line 1, column 1");
  }
  if (nesting(bytes) > kMaxJsonDepth) {
    return fail(rw_core::cat("values nest deeper than ", kMaxJsonDepth, " levels"));
  }
  try {
    return nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, true, false);
  } catch (const nlohmann::json::exception& e) {
    return fail(e.what());
  }
}

std::string compact(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

TextResult<std::optional<std::vector<std::uint8_t>>> read_limited_file(const std::filesystem::path& path,
                                                                      std::uint64_t limit,
                                                                      bool absent_unless_file) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (st.type() == fs::file_type::not_found) return std::optional<std::vector<std::uint8_t>>{};
  if (ec) return fail(rw_core::cat("cannot read ", path.string(), ": ", sys(ec)));
  if (absent_unless_file && st.type() != fs::file_type::regular) return std::optional<std::vector<std::uint8_t>>{};
  std::uint64_t size = 0;
  if (st.type() == fs::file_type::regular) {
    size = fs::file_size(path, ec);
    if (ec) return fail(rw_core::cat("cannot read ", path.string(), ": ", sys(ec)));
  }
  if (size > limit) return fail(rw_core::cat(path.string(), " is ", size, " bytes; the maximum is ", limit));
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(rw_core::cat("cannot read ", path.string(), ": ", sys({errno, std::generic_category()})));
  std::vector<std::uint8_t> bytes;
  // Read at most one byte past the limit, so a file that grew is still caught.
  char buf[65536];
  while (in) {
    in.read(buf, sizeof buf);
    const auto got = static_cast<std::size_t>(in.gcount());
    bytes.insert(bytes.end(), buf, buf + got);
    if (bytes.size() > limit) {
      return fail(rw_core::cat(path.string(), " is ", bytes.size(), " bytes or more; the maximum is ", limit));
    }
  }
  if (in.bad()) return fail(rw_core::cat("cannot read ", path.string(), ": read failed"));
  return std::optional<std::vector<std::uint8_t>>(std::move(bytes));
}

}  // namespace rw_mod::detail
