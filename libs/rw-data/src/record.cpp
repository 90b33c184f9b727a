#include "rw/data/record.hpp"

#include <bit>
#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>

#include "rw/data/language.hpp"
#include "text_codec.hpp"

namespace rw_data {
namespace {

std::uint32_t load_le(const std::uint8_t* p, std::uint32_t width) noexcept {
  std::uint32_t v = 0;
  for (std::uint32_t i = 0; i < width; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
  return v;
}

constexpr char kHexDigits[] = "0123456789abcdef";

}  // namespace

Record Record::from_raw(Bytes raw_bytes, std::size_t row, std::span<const Field> spec_fields) {
  return Record(std::move(raw_bytes), std::make_shared<const BoundList>(bound_fields(spec_fields)), row);
}

const Bound* Record::field(std::string_view name) const noexcept {
  if (!fields) return nullptr;
  for (const Bound& b : *fields) {
    if (names_match(b.name, name)) return &b;
  }
  for (const Bound& b : *fields) {
    for (const std::string& alias : b.aliases) {
      if (names_match(alias, name)) return &b;
    }
  }
  return nullptr;
}

const std::uint8_t* Record::at(const Bound* b, std::uint32_t width) const noexcept {
  if (b == nullptr) return nullptr;
  // Compared without adding, so a huge offset cannot wrap into range.
  if (b->offset > raw.size() || width > raw.size() - b->offset) return nullptr;
  return raw.data() + b->offset;
}

std::optional<ByteSpan> Record::raw_field(std::string_view name) const noexcept {
  const Bound* b = field(name);
  if (b == nullptr) return std::nullopt;
  const std::uint8_t* p = at(b, b->width());
  if (p == nullptr) return std::nullopt;
  return ByteSpan(p, b->width());
}

std::optional<std::uint8_t> Record::u8(std::string_view name) const noexcept {
  const std::uint8_t* p = at(field(name), 1);
  if (p == nullptr) return std::nullopt;
  return *p;
}

std::optional<std::int8_t> Record::i8(std::string_view name) const noexcept {
  auto v = u8(name);
  if (!v) return std::nullopt;
  return std::bit_cast<std::int8_t>(*v);
}

std::optional<std::uint16_t> Record::u16(std::string_view name) const noexcept {
  const std::uint8_t* p = at(field(name), 2);
  if (p == nullptr) return std::nullopt;
  return static_cast<std::uint16_t>(load_le(p, 2));
}

std::optional<std::int16_t> Record::i16(std::string_view name) const noexcept {
  auto v = u16(name);
  if (!v) return std::nullopt;
  return std::bit_cast<std::int16_t>(*v);
}

std::optional<std::uint32_t> Record::u32(std::string_view name) const noexcept {
  const std::uint8_t* p = at(field(name), 4);
  if (p == nullptr) return std::nullopt;
  return load_le(p, 4);
}

std::optional<float> Record::f32(std::string_view name) const noexcept {
  auto v = u32(name);
  if (!v) return std::nullopt;
  return std::bit_cast<float>(*v);
}

const Bound* Record::text_field(std::string_view name) const noexcept {
  const Bound* b = field(name);
  if (b == nullptr || b->kind != FieldKind::Text || at(b, b->width()) == nullptr) return nullptr;
  return b;
}

std::optional<std::string> Record::string(std::string_view name) const {
  const Bound* b = text_field(name);
  if (b == nullptr) return std::nullopt;
  return codec::decode_marked(ByteSpan(raw).subspan(b->offset, b->len), codec::CodePage::Windows1252);
}

std::optional<std::string> Record::string_display(std::string_view name) const {
  auto s = string(name);
  if (s) s->resize(std::min(s->size(), s->find('\0')));
  return s;
}

std::optional<std::string> Record::display_text(std::string_view name) const {
  const Bound* lang = field("LanguageID");
  if (lang == nullptr || lang->offset >= raw.size()) return string_display(name);
  return text_in(name, raw[lang->offset]);
}

std::optional<std::string> Record::text_in(std::string_view name, std::uint8_t lang) const {
  const Bound* b = text_field(name);
  if (b == nullptr) return std::nullopt;
  return language::decode_text(ByteSpan(raw).subspan(b->offset, b->len), lang);
}

std::optional<nlohmann::json> Record::value(std::string_view name) const {
  const Bound* b = field(name);
  if (b == nullptr) return std::nullopt;
  const std::uint8_t* p = at(b, b->width());
  if (p == nullptr) return std::nullopt;
  switch (b->kind) {
    case FieldKind::U8:
    case FieldKind::U16:
    case FieldKind::U32:
      return nlohmann::json(static_cast<std::uint64_t>(load_le(p, b->width())));
    case FieldKind::I8:
      return nlohmann::json(static_cast<std::int64_t>(std::bit_cast<std::int8_t>(p[0])));
    case FieldKind::I16:
      return nlohmann::json(static_cast<std::int64_t>(std::bit_cast<std::int16_t>(static_cast<std::uint16_t>(load_le(p, 2)))));
    case FieldKind::I32:
      return nlohmann::json(static_cast<std::int64_t>(std::bit_cast<std::int32_t>(load_le(p, 4))));
    case FieldKind::F32: {
      float f = std::bit_cast<float>(load_le(p, 4));
      if (!std::isfinite(f)) return nlohmann::json(nullptr);
      return nlohmann::json(static_cast<double>(f));
    }
    case FieldKind::Text:
      return nlohmann::json(codec::decode_marked(ByteSpan(p, b->len), codec::CodePage::Windows1252));
    case FieldKind::Bytes: {
      std::string hex;
      hex.reserve(std::size_t{b->len} * 2);
      for (std::uint32_t i = 0; i < b->len; ++i) {
        hex.push_back(kHexDigits[p[i] >> 4]);
        hex.push_back(kHexDigits[p[i] & 0xF]);
      }
      return nlohmann::json(std::move(hex));
    }
  }
  return std::nullopt;
}

std::vector<std::pair<std::int16_t, std::int16_t>> Record::points() const {
  std::vector<std::pair<std::int16_t, std::int16_t>> out;
  auto items = raw_field(kOutlineItemsField);
  if (!items) return out;
  out.reserve(items->size() / 4);
  for (std::size_t i = 0; i + 4 <= items->size(); i += 4) {
    const std::uint8_t* p = items->data() + i;
    out.emplace_back(std::bit_cast<std::int16_t>(static_cast<std::uint16_t>(load_le(p, 2))),
                     std::bit_cast<std::int16_t>(static_cast<std::uint16_t>(load_le(p + 2, 2))));
  }
  return out;
}

}  // namespace rw_data
