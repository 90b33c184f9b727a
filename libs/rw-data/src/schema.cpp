#include "rw/data/schema.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>

#include "rw/core/fatal.hpp"
#include "rw/core/text.hpp"
#include "rw/data/schema_source.hpp"

namespace rw_data {
namespace {

constexpr std::size_t kSlots = kLastTableId - kFirstTableId + 1;

[[noreturn]] void bad_schema(const TableSource& src, std::string_view what) {
  rw_core::fatal(rw_core::cat("built-in schema of table ", src.id, ": ", what));
}

std::uint32_t parse_number(const TableSource& src, std::string_view text) {
  std::uint32_t v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size()) bad_schema(src, rw_core::cat("bad number '", text, "'"));
  return v;
}

Field parse_kind(const TableSource& src, std::string_view kind) {
  Field f;
  struct Plain {
    std::string_view name;
    FieldKind kind;
  };
  static constexpr Plain kPlain[] = {{"u8", FieldKind::U8},   {"u16", FieldKind::U16}, {"u32", FieldKind::U32},
                                     {"i8", FieldKind::I8},   {"i16", FieldKind::I16}, {"i32", FieldKind::I32},
                                     {"f32", FieldKind::F32}};
  for (const auto& p : kPlain) {
    if (kind == p.name) {
      f.kind = p.kind;
      return f;
    }
  }
  auto sized = [&](std::string_view prefix, FieldKind k) {
    if (!kind.starts_with(prefix) || !kind.ends_with("]")) return false;
    f.kind = k;
    f.len = parse_number(src, kind.substr(prefix.size(), kind.size() - prefix.size() - 1));
    return true;
  };
  if (sized("text[", FieldKind::Text) || sized("bytes[", FieldKind::Bytes)) return f;
  bad_schema(src, rw_core::cat("unknown kind '", kind, "'"));
}

// "Name/Alias:kind:offset, ..." into fields; checks each stated offset
// against the running one and the total against `size`.
std::vector<Field> parse_fields(const TableSource& src, std::string_view text, std::uint32_t size) {
  std::vector<Field> out;
  std::uint32_t offset = 0;
  while (!text.empty()) {
    std::size_t comma = text.find(", ");
    std::string_view item = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 2);

    std::size_t c1 = item.find(':');
    std::size_t c2 = item.rfind(':');
    if (c1 == std::string_view::npos || c1 == c2) bad_schema(src, rw_core::cat("bad field '", item, "'"));
    Field f = parse_kind(src, item.substr(c1 + 1, c2 - c1 - 1));
    if (parse_number(src, item.substr(c2 + 1)) != offset) bad_schema(src, rw_core::cat("offset of '", item, "'"));
    std::string_view names = item.substr(0, c1);
    for (bool first = true; !names.empty(); first = false) {
      std::size_t slash = names.find('/');
      std::string name(names.substr(0, slash));
      if (first) {
        f.name = std::move(name);
      } else {
        f.aliases.push_back(std::move(name));
      }
      names = slash == std::string_view::npos ? std::string_view{} : names.substr(slash + 1);
    }
    offset += f.width();
    out.push_back(std::move(f));
  }
  if (offset != size) bad_schema(src, rw_core::cat("fields cover ", offset, " bytes, the record has ", size));
  return out;
}

const std::array<std::optional<TableSpec>, kSlots>& schema() {
  static const auto table = [] {
    std::array<std::optional<TableSpec>, kSlots> t;
    for (const TableSource& src : schema_sources()) {
      if (src.id < kFirstTableId || src.id > kLastTableId || t[src.id - kFirstTableId]) bad_schema(src, "bad id");
      TableSpec s;
      s.id = src.id;
      s.name = src.name;
      s.record_size = src.record_size;
      s.variable = src.variable;
      s.fields = parse_fields(src, src.fields, src.record_size);
      if (src.older_size != 0) {
        s.older_sizes.push_back(src.older_size);
        s.older_fields = parse_fields(src, src.older_fields, src.older_size);
      }
      t[src.id - kFirstTableId] = std::move(s);
    }
    return t;
  }();
  return table;
}

}  // namespace

std::uint32_t Field::width() const noexcept {
  switch (kind) {
    case FieldKind::U8:
    case FieldKind::I8:
      return 1;
    case FieldKind::U16:
    case FieldKind::I16:
      return 2;
    case FieldKind::U32:
    case FieldKind::I32:
    case FieldKind::F32:
      return 4;
    case FieldKind::Text:
    case FieldKind::Bytes:
      return len;
  }
  return 0;
}

const TableSpec* fields::spec(std::uint16_t id) noexcept {
  if (id < kFirstTableId || id > kLastTableId) return nullptr;
  const auto& slot = schema()[id - kFirstTableId];
  return slot ? &*slot : nullptr;
}

BoundList bound_fields(std::span<const Field> fields, bool variable, std::uint32_t item_bytes) {
  BoundList out;
  out.reserve(fields.size() + (variable ? 1 : 0));
  std::uint32_t offset = 0;
  for (const Field& f : fields) {
    Bound b;
    static_cast<Field&>(b) = f;
    b.offset = offset;
    // Saturates: a field list wider than 4 GiB only yields fields that lie
    // outside every record.
    std::uint32_t w = f.width();
    offset = w > UINT32_MAX - offset ? UINT32_MAX : offset + w;
    out.push_back(std::move(b));
  }
  if (variable) {
    Bound items;
    items.kind = FieldKind::Bytes;
    items.len = item_bytes;
    items.name = kOutlineItemsField;
    items.offset = offset;
    out.push_back(std::move(items));
  }
  return out;
}

bool names_match(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace rw_data
