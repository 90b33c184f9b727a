// Helpers shared by the mod system's modules.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "rw/core/text.hpp"

#include <nlohmann/json.hpp>

#include "rw/mod/text_result.hpp"

namespace rw_mod::detail {

// Trims Unicode white space at both ends.
std::string trim(std::string_view text);
// Unicode scalar values of a UTF-8 text.
std::size_t char_count(std::string_view text);
// A quoted literal: "..." with escapes for quotes, backslashes and controls.
std::string quote_lit(std::string_view text);
// Full Unicode lower case (the package name rule's case folding).
std::string lower(std::string_view text);
using rw_core::ascii_lower;
// The path as text, invalid UTF-8 replaced by U+FFFD.
std::string lossy(const std::filesystem::path& path);
std::string lossy(std::string_view bytes);
// 64-bit FNV-1a digest printed as 16 lower-case hex digits.
std::string hex16(std::uint64_t value);
std::uint64_t fnv(std::string_view bytes, std::uint64_t state);
// Every "/" piece of the text is non-empty and neither "." nor "..".
bool plain_pieces(std::string_view text);
// Orders "/"-separated names piece by piece, each piece by its bytes.
bool less_by_parts(std::string_view a, std::string_view b);
// Whether the path names an existing folder / regular file (errors count as no).
bool is_dir(const std::filesystem::path& path);
bool is_file(const std::filesystem::path& path);
// The same for a path inside the folder `root`, reached without passing a
// symbolic link. A folder mod is what its hash covers, so the folders and
// files looked for inside one are tested with these.
bool is_dir_inside(const std::filesystem::path& root, const std::filesystem::path& path);
bool is_file_inside(const std::filesystem::path& root, const std::filesystem::path& path);
// The first symbolic link on the way from `root` (not itself tested) down to
// `path`, `path` included; none when there is none or the way leaves `root`.
std::optional<std::filesystem::path> link_below(const std::filesystem::path& root, const std::filesystem::path& path);
// "{link} is a symbolic link; a mod folder is read without following links".
std::string link_refused(const std::filesystem::path& link);
// Entries of `dir` that pass `keep`, sorted by path; none when unlistable.
template <class Keep>
std::vector<std::filesystem::path> listed(const std::filesystem::path& dir, Keep keep) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) return out;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (keep(it->path())) out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}
// The system error text of an error code.
std::string sys(const std::error_code& ec);

// Parses a JSON document strictly: no byte-order mark, nothing after the
// value, nesting bounded. The failure text follows "not valid JSON: ".
TextResult<nlohmann::json> parse_json(std::string_view bytes);
// The value as compact JSON (object keys sorted).
std::string compact(const nlohmann::json& value);

// Reads a whole file refusing it above `limit` bytes; none when absent.
// Problem texts: "{path} is {size} bytes; the maximum is {limit}" and
// "cannot read {path}: {error}". A path that is not a regular file counts as
// absent when `absent_unless_file`.
TextResult<std::optional<std::vector<std::uint8_t>>> read_limited_file(const std::filesystem::path& path,
                                                                      std::uint64_t limit,
                                                                      bool absent_unless_file);
// read_limited_file of a file inside the mod folder `root`, refused with
// link_refused when the way to it passes a symbolic link.
TextResult<std::optional<std::vector<std::uint8_t>>> read_mod_file(const std::filesystem::path& root,
                                                                  const std::filesystem::path& path,
                                                                  std::uint64_t limit, bool absent_unless_file);

}  // namespace rw_mod::detail
