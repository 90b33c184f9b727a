#include "rw/assets/des.hpp"

#include <charconv>
#include <limits>
#include <type_traits>

#include "rw/core/debug.hpp"
#include "rw/core/text.hpp"
#include "text_util.hpp"

namespace rw_assets {

namespace {

// The code points of bytes 0x80 to 0x9F; unassigned bytes keep their number.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t cp1252(std::uint8_t b) {
  return (b >= 0x80 && b <= 0x9F) ? static_cast<char32_t>(kCp1252High[b - 0x80]) : static_cast<char32_t>(b);
}

using Text = std::u32string_view;

// Sections nest a few levels in the game's files; the bound keeps the tree's
// recursive walks and its destruction shallow.
constexpr std::size_t kMaxDepth = 256;

std::string utf8(Text text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) rw_core::append_utf8(out, c);
  return out;
}

Text trim32(Text t) {
  std::size_t a = 0;
  std::size_t b = t.size();
  while (a < b && is_unicode_space(t[a])) ++a;
  while (b > a && is_unicode_space(t[b - 1])) --b;
  return t.substr(a, b - a);
}

std::string quoted(Text line) {
  std::string out;
  rw_core::debug::write_str(out, utf8(line));
  return out;
}

struct Tok {
  enum Kind { Header, Open, Close, Record } kind;
  Text name;   // section name or record key
  Text value;  // record value
};

bool comment_lead(char32_t c) { return c == U'\t' || c == U'\n' || c == U'\f' || c == U'\r' || c == U' '; }

// The value of a record: the raw text up to a closing brace, cut at a comment.
Text record_value(Text raw) {
  if (raw.size() > 1 && raw.substr(0, 2) == U"//") return {};
  for (std::size_t i = 1; i + 1 < raw.size(); ++i) {
    if (raw[i] == U'/' && raw[i + 1] == U'/' && comment_lead(raw[i - 1])) {
      raw = raw.substr(0, i);
      break;
    }
  }
  return trim32(raw);
}

Result<std::vector<Tok>> tokenise(Text line) {
  std::vector<Tok> toks;
  std::size_t i = 0;
  const std::size_t n = line.size();
  for (;;) {
    while (i < n && is_unicode_space(line[i])) ++i;
    if (i == n || line.substr(i, 2) == U"//") break;
    const char32_t c = line[i];
    if (c == U'{' || c == U'}') {
      toks.push_back({c == U'{' ? Tok::Open : Tok::Close, {}, {}});
      ++i;
      continue;
    }
    if (c == U'[') {
      const std::size_t close = line.find(U']', i + 1);
      if (close == Text::npos)
        return Error(ErrorKind::Parse, {"malformed section header: no closing ']'", "line " + quoted(line)});
      toks.push_back({Tok::Header, trim32(line.substr(i + 1, close - i - 1)), {}});
      i = close + 1;
      continue;
    }
    const std::size_t key_start = i;
    while (i < n && !is_unicode_space(line[i]) && line[i] != U'=') ++i;
    const Text key = line.substr(key_start, i - key_start);
    while (i < n && is_unicode_space(line[i])) ++i;
    if (i == n || line[i] != U'=') break;
    if (key.empty()) return Error(ErrorKind::Parse, {"des record has an empty key", "line " + quoted(line)});
    ++i;
    std::size_t end = line.find(U'}', i);
    if (end == Text::npos) end = n;
    toks.push_back({Tok::Record, key, record_value(line.substr(i, end - i))});
    i = end;
  }
  return toks;
}

// Digits after an optional sign, as a value that must fit T.
template <class T>
std::optional<T> read_integer(std::string_view text, bool allow_minus) {
  text = trim(text);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || (allow_minus && text[0] == '-'))) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (!is_numbered(text, "")) return std::nullopt;
  std::uint64_t magnitude = 0;
  for (char c : text) {
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
    if (magnitude > std::uint64_t{1} << 32) return std::nullopt;
  }
  if constexpr (std::is_signed_v<T>) {
    if (negative) {
      const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<T>::max()) + 1;
      if (magnitude > limit) return std::nullopt;
      if (magnitude == limit) return std::numeric_limits<T>::min();
      return static_cast<T>(-static_cast<T>(magnitude));
    }
  }
  if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
  return static_cast<T>(magnitude);
}

}  // namespace

std::string decode_cp1252(ByteView bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::uint8_t b : bytes) rw_core::append_utf8(out, cp1252(b));
  return out;
}

std::optional<std::uint32_t> DesRecord::as_u32() const { return read_integer<std::uint32_t>(value, false); }

std::optional<std::int32_t> DesRecord::as_i32() const { return read_integer<std::int32_t>(value, true); }

std::optional<float> DesRecord::as_f32() const { return parse_finite_f32(value); }

std::optional<std::vector<std::uint32_t>> DesRecord::as_u32_list() const {
  if (value.empty()) return std::nullopt;
  std::vector<std::uint32_t> out;
  std::string_view rest = value;
  for (;;) {
    const std::size_t comma = rest.find(',');
    const std::string_view piece = trim(rest.substr(0, comma));
    if (piece.empty()) return std::nullopt;
    auto v = read_integer<std::uint32_t>(piece, false);
    if (!v) return std::nullopt;
    out.push_back(*v);
    if (comma == std::string_view::npos) return out;
    rest.remove_prefix(comma + 1);
  }
}

std::optional<std::string_view> DesRecord::as_quoted() const {
  const std::string_view v = trim(value);
  if (v.size() < 2 || v.front() != '"' || v.back() != '"') return std::nullopt;
  return v.substr(1, v.size() - 2);
}

std::optional<std::vector<float>> DesRecord::as_f32_list() const {
  std::vector<float> out;
  std::string_view rest = value;
  for (;;) {
    const std::size_t comma = rest.find(',');
    auto v = parse_finite_f32(trim(rest.substr(0, comma)));
    if (!v) return std::nullopt;
    out.push_back(*v);
    if (comma == std::string_view::npos) return out;
    rest.remove_prefix(comma + 1);
  }
}

const DesRecord* DesBlock::record(std::string_view key) const {
  for (const auto& item : items)
    if (const auto* r = std::get_if<DesRecord>(&item); r != nullptr && r->key == key) return r;
  return nullptr;
}

std::vector<const DesBlock*> DesBlock::children() const {
  std::vector<const DesBlock*> out;
  for (const auto& item : items)
    if (const auto* b = std::get_if<DesBlock>(&item)) out.push_back(b);
  return out;
}

std::vector<IndexedRecord> DesBlock::indexed_records(std::string_view prefix) const {
  std::vector<IndexedRecord> out;
  for (const auto& item : items) {
    const auto* r = std::get_if<DesRecord>(&item);
    if (r == nullptr || !is_numbered(r->key, prefix)) continue;
    const std::string_view digits = std::string_view(r->key).substr(prefix.size());
    std::uint64_t number = 0;
    const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (res.ec != std::errc() || res.ptr != digits.data() + digits.size()) continue;
    out.push_back({number, r});
  }
  return out;
}

void push_item(std::vector<DesBlock>& stack, DesItem item) { stack.back().items.push_back(std::move(item)); }

Status close_blocks(std::vector<DesBlock>& stack, std::size_t count, std::size_t line_number, std::string_view line) {
  for (std::size_t k = 0; k < count; ++k) {
    if (stack.size() <= 1) {
      std::string shown;
      rw_core::debug::write_str(shown, line);
      return Error(ErrorKind::Parse, {rw_core::cat("des line ", line_number, ": unmatched '}'"), "line " + shown});
    }
    DesBlock done = std::move(stack.back());
    stack.pop_back();
    done.close_line = k == 0 ? std::string(line) : std::string();
    push_item(stack, std::move(done));
  }
  return {};
}

Result<DesDocument> DesDocument::parse(ByteView bytes) {
  std::u32string text;
  text.reserve(bytes.size());
  for (std::uint8_t b : bytes) text.push_back(cp1252(b));

  std::vector<Text> lines;
  for (std::size_t start = 0;;) {
    const std::size_t nl = text.find(U'\n', start);
    if (nl == std::u32string::npos) {
      lines.push_back(Text(text).substr(start));
      break;
    }
    lines.push_back(Text(text).substr(start, nl - start));
    start = nl + 1;
  }

  std::vector<DesBlock> stack(1);
  for (std::size_t li = 0; li < lines.size(); ++li) {
    const Text line = lines[li];
    const std::size_t number = li + 1;
    RW_TRY_ASSIGN(auto toks, tokenise(line));
    std::size_t closes = 0;
    bool opens = false;
    for (std::size_t t = 1; t < toks.size(); ++t) {
      if (toks[t].kind == Tok::Close) ++closes;
      if (toks[t].kind == Tok::Open) opens = true;
    }
    if (toks.empty()) {
      push_item(stack, DesLine{utf8(line)});
      continue;
    }
    const std::string whole = utf8(line);
    const Tok& first = toks[0];
    switch (first.kind) {
      case Tok::Header: {
        DesBlock block;
        block.header_line = whole;
        block.name = utf8(first.name);
        if (!opens) {
          const Text next = li + 1 < lines.size() ? lines[li + 1] : Text();
          if (trim32(next) != U"{")
            return Error(ErrorKind::Parse, {rw_core::cat("des line ", number, ": section '", block.name,
                                                          "' is not followed by '{'"),
                                            "found " + quoted(next)});
          block.open_line = utf8(next);
          ++li;
        }
        if (stack.size() > kMaxDepth)
          return Error(ErrorKind::Limit,
                       rw_core::cat("des line ", number, ": sections nested deeper than ", kMaxDepth));
        stack.push_back(std::move(block));
        break;
      }
      case Tok::Record:
        push_item(stack, DesRecord{whole, utf8(first.name), utf8(first.value)});
        break;
      case Tok::Close:
        ++closes;
        break;
      case Tok::Open:
        return Error(ErrorKind::Parse, {rw_core::cat("des line ", number, ": unexpected '{'"), "found " + quoted(line)});
    }
    RW_TRY(close_blocks(stack, closes, number, whole));
  }

  if (stack.size() > 1) {
    std::string names;
    for (std::size_t i = 1; i < stack.size(); ++i) {
      if (i > 1) names += ", ";
      names += "'" + stack[i].name + "'";
    }
    return Error(ErrorKind::Schema,
                 rw_core::cat("des file ends with ", stack.size() - 1, " unclosed section(s): ", names));
  }
  DesDocument doc;
  doc.root = std::move(stack[0]);
  return doc;
}

const DesBlock* DesDocument::section(std::string_view name) const {
  for (const DesBlock* b : root.children())
    if (b->name == name) return b;
  return nullptr;
}

std::string DesDocument::section_names() const {
  std::string out;
  bool first = true;
  for (const DesBlock* b : root.children()) {
    if (!first) out += ", ";
    first = false;
    out += b->name;
  }
  return out;
}

bool is_numbered(std::string_view name, std::string_view prefix) {
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return false;
  for (char c : name.substr(prefix.size()))
    if (c < '0' || c > '9') return false;
  return true;
}

std::optional<std::uint32_t> u32_of(const DesBlock& block, std::string_view key) {
  const DesRecord* r = block.record(key);
  return r != nullptr ? r->as_u32() : std::nullopt;
}

std::optional<std::int32_t> i32_of(const DesBlock& block, std::string_view key) {
  const DesRecord* r = block.record(key);
  return r != nullptr ? r->as_i32() : std::nullopt;
}

std::optional<float> f32_of(const DesBlock& block, std::string_view key) {
  const DesRecord* r = block.record(key);
  return r != nullptr ? r->as_f32() : std::nullopt;
}

std::optional<std::string> quoted_text(const DesRecord* record) {
  if (record == nullptr) return std::nullopt;
  const std::string_view v = trim(record->value);
  if (v.size() < 2 || v.front() != '"' || v.back() != '"') return std::nullopt;
  return std::string(v.substr(1, v.size() - 2));
}

}  // namespace rw_assets
