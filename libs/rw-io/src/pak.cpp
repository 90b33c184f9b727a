#include "rw/io/pak.hpp"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "lossy_text.hpp"
#include "rw/core/le.hpp"
#include "rw/core/text.hpp"

namespace rw_io {
namespace {

using rw_core::cat;
using rw_core::hex;
namespace le = rw_core::le;

constexpr char kSignature[] = "IMMENSE PAKFILE V 4.0\r\n";
constexpr std::size_t kSignatureSize = sizeof kSignature - 1;  // 23
static_assert(kSignatureSize == 23);

Error header_err(std::string_view field, std::size_t length) {
  return Error(ErrorKind::Parse, {cat("PAK header field '", field, "' is out of range"),
                                  cat("archive is ", length, " bytes")});
}

Error unterminated(std::size_t index, std::string_view field, std::uint64_t position) {
  return Error(ErrorKind::Parse, {cat("entry ", index, ": ", field, " name-table run at 0x", hex(position),
                                      " has no NUL terminator"),
                                  "the name table runs off the end of the archive"});
}

Error too_long(std::size_t index, std::string_view field, std::uint64_t position) {
  return Error(ErrorKind::Limit, cat("entry ", index, ": ", field, " name-table run at 0x", hex(position),
                                     " is longer than ", kPakMaxNameBytes, " bytes"));
}

// Position of the NUL that ends the string at `pos`, or none when `pos` lies
// at or past the end or no NUL follows within `longest` bytes of it.
std::optional<std::uint64_t> find_nul(ByteView b, std::uint64_t pos, std::size_t longest) {
  if (pos >= b.size()) return std::nullopt;
  const std::size_t span = std::min<std::size_t>(b.size() - static_cast<std::size_t>(pos), longest + 1);
  const void* hit = std::memchr(b.data() + pos, 0, span);
  if (hit == nullptr) return std::nullopt;
  return static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(hit) - b.data());
}

// A decoded name-table string and the position of its NUL.
struct NameAt {
  ByteView raw;
  std::string text;
  std::uint64_t end = 0;
};

std::string decode_reversed(ByteView stored) {
  std::vector<std::uint8_t> r(stored.rbegin(), stored.rend());
  ByteView v(r);
  if (v.size() >= 3 && v[0] == 0xEF && v[1] == 0xBB && v[2] == 0xBF) {
    auto rest = v.subspan(3);
    return lossy::utf8(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()));
  }
  if (v.size() >= 2 && v[0] == 0xFF && v[1] == 0xFE) return lossy::utf16(v.subspan(2), false);
  if (v.size() >= 2 && v[0] == 0xFE && v[1] == 0xFF) return lossy::utf16(v.subspan(2), true);
  return lossy::windows1252(v);
}

}  // namespace

std::string PakEntry::full_path() const {
  if (directory.empty()) return name;
  std::string out;
  out.reserve(directory.size() + 1 + name.size());
  out.append(directory).append("\\").append(name);
  return out;
}

Result<PakArchive> PakArchive::parse(ByteView bytes) {
  const std::size_t len = bytes.size();
  if (len < kPakHeaderSize) return header_err("header (0x5C bytes)", len);
  PakArchive pak;
  pak.bytes_ = bytes;
  pak.version_ = le::u32(bytes, 0);
  if (pak.version_ != 4) return Error(ErrorKind::Parse, cat("unsupported PAK version ", pak.version_, " (expected 4)"));
  if (std::memcmp(bytes.data() + 4, kSignature, kSignatureSize) != 0) {
    return Error(ErrorKind::Parse, "bad container signature (expected 'IMMENSE PAKFILE V 4.0\\r\\n')");
  }
  for (std::size_t i = 0; i < pak.header_tail_.size(); ++i) pak.header_tail_[i] = le::u32(bytes, 68 + 4 * i);
  const std::uint32_t count = le::u32(bytes, 76);
  const std::uint64_t names_start = kPakHeaderSize + 16 * static_cast<std::uint64_t>(count);
  if (names_start > len) {
    return Error(ErrorKind::Parse, {cat("entry table overruns file: ", count, " entries need ", names_start, " bytes"),
                                    cat("file is ", len, " bytes")});
  }
  pak.names_start_ = names_start;

  pak.entries_.reserve(count);
  std::uint64_t data_base = names_start;
  // Entries may share a string: each position is scanned and decoded once.
  std::unordered_map<std::uint64_t, NameAt> names;
  // Decoded text held at once: the strings decoded here and the entries' copies.
  std::size_t text_bytes = 0;
  auto hold_text = [&](std::size_t n) -> rw_core::Status {
    if (n > kPakMaxNameTextBytes - text_bytes)
      return Error(ErrorKind::Limit, cat("the entries' names and directories take more than ", kPakMaxNameTextBytes,
                                         " bytes of text"));
    text_bytes += n;
    return {};
  };
  auto string_at = [&](std::uint32_t i, std::string_view field, std::uint64_t pos) -> Result<const NameAt*> {
    if (auto it = names.find(pos); it != names.end()) return &it->second;
    auto end = find_nul(bytes, pos, kPakMaxNameBytes);
    if (!end) {
      if (pos < len && len - pos > kPakMaxNameBytes) return too_long(i, field, pos);
      return unterminated(i, field, pos);
    }
    ByteView raw = bytes.subspan(pos, *end - pos);
    std::string text = decode_reversed(raw);
    RW_TRY(hold_text(text.size()));
    return &names.emplace(pos, NameAt{raw, std::move(text), *end}).first->second;
  };
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t rec = kPakHeaderSize + 16 * static_cast<std::size_t>(i);
    PakEntry e;
    e.size = le::u32(bytes, rec);
    e.offset = le::u32(bytes, rec + 4);
    const std::uint32_t name_word = le::u32(bytes, rec + 8);
    e.directory_word = le::u32(bytes, rec + 12);

    const std::uint64_t dir_pos = names_start + (e.directory_word & 0xFFFFFFu);
    RW_TRY_ASSIGN(const NameAt* dir, string_at(i, "directory", dir_pos));

    const std::uint64_t record_pos = names_start + (name_word & 0xFFFFFFu);
    const std::uint64_t name_pos = record_pos + 2;
    if (name_pos > len) return Error(ErrorKind::Parse, cat("entry ", i, " field 'name hash' out of range"));
    RW_TRY_ASSIGN(const NameAt* name, string_at(i, "name", name_pos));

    e.name_hash = static_cast<std::uint16_t>(bytes[record_pos] << 8 | bytes[record_pos + 1]);
    RW_TRY(hold_text(name->text.size() + dir->text.size()));
    e.raw_name = name->raw;
    e.raw_directory = dir->raw;
    e.name = name->text;
    e.directory = dir->text;
    data_base = std::max(data_base, std::max(name->end, dir->end) + 1);
    pak.entries_.push_back(std::move(e));
  }
  pak.data_base_ = count == 0 ? kPakHeaderSize : data_base;
  return pak;
}

Result<ByteView> PakArchive::read(const PakEntry& entry) const {
  std::uint64_t start = 0, end = 0;
  if (__builtin_add_overflow(data_base_, static_cast<std::uint64_t>(entry.offset), &start)) {
    return Error(ErrorKind::Internal, "data offset overflow");
  }
  if (__builtin_add_overflow(start, static_cast<std::uint64_t>(entry.size), &end)) {
    return Error(ErrorKind::Internal, "data extent overflow");
  }
  if (end > bytes_.size()) {
    return Error(ErrorKind::Parse, {cat("entry '", entry.full_path(), "' data span 0x", hex(start), "..0x", hex(end),
                                        " is out of range"),
                                    cat("archive is ", bytes_.size(), " bytes")});
  }
  return bytes_.subspan(static_cast<std::size_t>(start), entry.size);
}

std::optional<std::uint32_t> mount_number(const std::filesystem::path& path) {
  std::string stem = path.stem().string();
  if (stem.empty() || lossy::utf8(stem) != stem) return std::nullopt;
  if (stem.size() < 2 || (stem[0] != 'r' && stem[0] != 'R') || (stem[1] != 'w' && stem[1] != 'W')) {
    return std::nullopt;
  }
  std::string_view rest = std::string_view(stem).substr(2);
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

void sort_mount_order(std::vector<std::filesystem::path>& paths) {
  if (paths.size() < 2) return;
  struct Keyed {
    bool unnumbered;
    std::uint32_t number;
    std::size_t position;
  };
  std::vector<Keyed> keys;
  keys.reserve(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    auto n = mount_number(paths[i]);
    keys.push_back({!n.has_value(), n.value_or(0), i});
  }
  std::sort(keys.begin(), keys.end(), [&](const Keyed& a, const Keyed& b) {
    if (a.unnumbered != b.unnumbered) return !a.unnumbered;
    if (a.number != b.number) return a.number < b.number;
    // Paths compare component by component, each as bytes.
    int c = paths[a.position].compare(paths[b.position]);
    if (c != 0) return c < 0;
    return a.position < b.position;
  });
  std::vector<std::filesystem::path> sorted;
  sorted.reserve(paths.size());
  for (const auto& k : keys) sorted.push_back(std::move(paths[k.position]));
  paths = std::move(sorted);
}

}  // namespace rw_io
