#include "utf8.hpp"

#include "rw/core/text.hpp"

namespace rw_pack::utf8 {
namespace {

// Length of the valid sequence at `i`, 0 when the bytes there are invalid
// (`bad` then holds how many bytes form the invalid prefix, 0 when the input
// ends inside a sequence that was valid so far).
std::size_t sequence_at(std::string_view s, std::size_t i, std::size_t& bad) {
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = at(i);
  if (b < 0x80) return 1;
  std::size_t width = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    width = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    width = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    width = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    bad = 1;
    return 0;
  }
  for (std::size_t k = 1; k < width; ++k) {
    if (i + k >= s.size()) {
      bad = 0;
      return 0;
    }
    unsigned char c = at(i + k);
    unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (c < l || c > h) {
      bad = k;
      return 0;
    }
  }
  return width;
}

}  // namespace

std::string Invalid::text() const {
  if (error_len) return rw_core::cat("invalid utf-8 sequence of ", *error_len, " bytes from index ", valid_up_to);
  return rw_core::cat("incomplete utf-8 byte sequence from index ", valid_up_to);
}

std::optional<Invalid> check(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t bad = 0;
    std::size_t n = sequence_at(bytes, i, bad);
    if (n == 0) {
      Invalid inv{i, std::nullopt};
      if (bad != 0) inv.error_len = bad;
      return inv;
    }
    i += n;
  }
  return std::nullopt;
}

std::optional<std::string> join_parts(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") {
      if (!out.empty()) out += '/';
      out += part;
    }
    start = end + 1;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::string decode_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t bad = 0;
    std::size_t n = sequence_at(bytes, i, bad);
    if (n != 0) {
      out.append(bytes.substr(i, n));
      i += n;
      continue;
    }
    out += "\xEF\xBF\xBD";
    i = bad == 0 ? bytes.size() : i + bad;
  }
  return out;
}

std::vector<char32_t> code_points(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t width = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t cp = width == 1 ? b : width == 2 ? (b & 0x1Fu) : width == 3 ? (b & 0x0Fu) : (b & 0x07u);
    for (std::size_t k = 1; k < width && i + k < s.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);
    out.push_back(cp);
    i += width;
  }
  return out;
}

}  // namespace rw_pack::utf8
