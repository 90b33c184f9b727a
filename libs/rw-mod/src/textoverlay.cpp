#include "rw/mod/textoverlay.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "rw/core/text.hpp"
#include "rw/data/language.hpp"
#include "json_values.hpp"
#include "util.hpp"

namespace rw_mod {
namespace {

using nlohmann::json;
using rw_core::cat;
using rw_data::Field;
using rw_data::FieldKind;
using overlay::KeyKind;

constexpr std::uint64_t kNoLanguage = 256;

using detail::member;
using detail::non_negative;
using detail::signed_integer;

const char* kind_name(KeyKind k) {
  switch (k) {
    case KeyKind::U8:
      return "u8";
    case KeyKind::U16:
      return "u16";
    default:
      return "u32";
  }
}

// The decimal digits of a double without exponent ("1e39" gives forty digits).
std::string plain_decimal(double d) {
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string_view s(buf, static_cast<std::size_t>(end - buf));
  std::string out;
  if (!s.empty() && s[0] == '-') {
    out += '-';
    s.remove_prefix(1);
  }
  const std::size_t e = s.find('e');
  std::string digits;
  for (char c : s.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exp = 0;
  std::string_view es = s.substr(e + 1);
  if (!es.empty() && es[0] == '+') es.remove_prefix(1);
  std::from_chars(es.data(), es.data() + es.size(), exp);
  const long point = static_cast<long>(exp) + 1;  // digits before the decimal point
  const auto n = static_cast<long>(digits.size());
  if (point >= n) {
    out += digits;
    if (digits != "0") out.append(static_cast<std::size_t>(point - n), '0');
  } else if (point > 0) {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  }
  return out;
}

// Rounds to the nearest float without leaving float's range undefined:
// magnitudes from halfway past the largest float round to infinity.
float nearest_float(double d) {
  constexpr double kMax = std::numeric_limits<float>::max();
  constexpr double kOverflow = 0x1.ffffffp127;
  if (std::isnan(d)) return std::numeric_limits<float>::quiet_NaN();
  if (std::fabs(d) >= kOverflow) return d < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  if (std::fabs(d) > kMax) return d < 0 ? -std::numeric_limits<float>::max() : std::numeric_limits<float>::max();
  return static_cast<float>(d);
}

std::string_view page_name(std::uint64_t language) {
  switch (language) {
    case 5:
      return "windows-1251";
    case 6:
      return "windows-1250";
    default:
      return "windows-1252";
  }
}

// windows-1252 with every character the page lacks as "&#N;".
std::vector<std::uint8_t> encode_with_references(std::string_view text) {
  if (auto whole = rw_data::language::encode_text(text, rw_data::language::kEnglish)) return std::move(*whole);
  std::vector<std::uint8_t> out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t n = rw_core::utf8_sequence_length(text, i);
    if (n == 0) n = 1;
    const std::string_view one = text.substr(i, n);
    if (auto b = rw_data::language::encode_text(one, rw_data::language::kEnglish)) {
      out.insert(out.end(), b->begin(), b->end());
    } else {
      std::uint32_t c = static_cast<unsigned char>(one[0]);
      if (n > 1) {
        c &= 0x7Fu >> n;
        for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(one[k]) & 0x3Fu);
      } else {
        c = 0xFFFD;
      }
      const std::string ref = cat("&#", c, ";");
      out.insert(out.end(), ref.begin(), ref.end());
    }
    i += n;
  }
  return out;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct IntRange {
  std::int64_t min;
  std::int64_t max;
};

IntRange int_range(FieldKind k) {
  switch (k) {
    case FieldKind::U8:
      return {0, 255};
    case FieldKind::U16:
      return {0, 65535};
    case FieldKind::U32:
      return {0, 4294967295};
    case FieldKind::I8:
      return {-128, 127};
    case FieldKind::I16:
      return {-32768, 32767};
    default:
      return {-2147483648LL, 2147483647};
  }
}

TextResult<FieldValue> convert(const Field& f, const json& v, std::uint64_t language) {
  switch (f.kind) {
    case FieldKind::F32: {
      if (!v.is_number()) return fail(cat("expected a number, got ", detail::compact(v)));
      const double d = v.is_number_unsigned()  ? static_cast<double>(v.get<std::uint64_t>())
                       : v.is_number_integer() ? static_cast<double>(v.get<std::int64_t>())
                                               : v.get<double>();
      const float x = nearest_float(d);
      if (!std::isfinite(x)) return fail(cat(plain_decimal(d), " is not a finite f32"));
      return FieldValue(x);
    }
    case FieldKind::Text: {
      if (!v.is_string()) return fail(cat("expected a string, got ", detail::compact(v)));
      const auto& s = v.get_ref<const std::string&>();
      std::optional<std::vector<std::uint8_t>> enc;
      if (language != kNoLanguage) enc = rw_data::language::encode_text(s, static_cast<std::uint8_t>(language));
      if (!enc) enc = encode_with_references(s);
      if (enc->size() > f.len) {
        return fail(cat(detail::quote_lit(s), " is ", enc->size(), " bytes in ", page_name(language), "; the field holds ",
                        f.len));
      }
      enc->resize(f.len, 0);
      return FieldValue(TextValue{std::move(*enc)});
    }
    case FieldKind::Bytes: {
      if (!v.is_string()) return fail(cat("expected a hex string, got ", detail::compact(v)));
      const auto& s = v.get_ref<const std::string&>();
      if (s.size() % 2 != 0) return fail("odd-length hex");
      std::vector<std::uint8_t> out;
      out.reserve(s.size() / 2);
      for (std::size_t i = 0; i < s.size(); i += 2) {
        const int hi = hex_digit(s[i]);
        const int lo = hex_digit(s[i + 1]);
        if (hi < 0 || lo < 0) return fail("bad hex digit");
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
      }
      if (out.size() != f.len) return fail(cat(out.size(), " bytes of hex; the field holds exactly ", f.len));
      return FieldValue(BytesValue{std::move(out)});
    }
    default: {
      auto i = v.is_number() ? signed_integer(v) : std::nullopt;
      if (!i) return fail(cat("expected an integer, got ", detail::compact(v)));
      const IntRange r = int_range(f.kind);
      if (*i < r.min || *i > r.max) return fail(cat(*i, " is outside ", r.min, "..=", r.max));
      return FieldValue(*i);
    }
  }
}

// The reading state of one file: its table and a cache of resolved field
// names, so each distinct JSON key is looked up in the schema once.
class Reader {
 public:
  Reader(std::uint16_t chunk, const rw_data::TableSpec& spec, KeyKind kind)
      : spec_(spec), kind_(kind), label_(cat("chunk ", chunk, " (", spec.name, ")")) {}

  const std::string& label() const { return label_; }

  TextResult<std::uint64_t> key(const json& v, std::string_view missing) const {
    auto k = non_negative(v);
    if (!k) return fail(std::string(missing));
    if (*k > overlay::key_max(kind_)) {
      return fail(cat("key ", *k, " is outside the chunk's ", kind_name(kind_), " key range 0..=", overlay::key_max(kind_)));
    }
    return *k;
  }

  TextResult<OverlayRow> row(const json& v, std::optional<std::uint64_t> set_key) {
    if (!v.is_object()) return fail("a row must be an object");
    OverlayRow out;
    if (const json* k = member(v, "key")) {
      auto key_read = key(*k, "the row has no integer \"key\"");
      if (!key_read) return fail(key_read.error());
      if (set_key && *key_read != *set_key) return fail(cat("the row names key ", *key_read, ", but its set's key is ", *set_key));
      out.key = *key_read;
    } else if (set_key) {
      out.key = *set_key;
    } else {
      return fail("the row has no integer \"key\"");
    }
    const json* fields = member(v, "fields");
    if (fields == nullptr || !fields->is_object()) return fail("the row has no \"fields\" object");
    if (!set_key && fields->empty()) return fail("the row sets no field");

    std::uint64_t language = kNoLanguage;
    for (const auto& [name, value] : fields->items()) {
      if (rw_data::names_match(name, "LanguageID") || rw_data::names_match(name, "Language")) {
        auto l = non_negative(value);
        if (l && *l < 256) language = *l;
        break;
      }
    }

    out.fields.reserve(fields->size());
    for (const auto& [name, value] : fields->items()) {
      const Field* f = field(name);
      if (f == nullptr) return fail(cat(label_, " has no field ", detail::quote_lit(name)));
      for (const FieldSet& seen : out.fields) {
        if (seen.name == f->name) return fail(cat("field ", detail::quote_lit(f->name), " is set twice"));
      }
      auto converted = convert(*f, value, language);
      if (!converted) return fail(cat("field ", detail::quote_lit(f->name), ": ", converted.error()));
      out.fields.push_back(FieldSet{f->name, std::move(*converted)});
    }
    return out;
  }

  struct SetHead {
    std::uint64_t key = 0;
    const json* rows = nullptr;
  };

  // The object, key and rows array of a set; `what` is "a row set" or "an
  // outline set", `entries` names what the rows are in the count message.
  TextResult<SetHead> set_head(const json& v, std::string_view what, std::string_view entries, std::size_t max) const {
    if (!v.is_object()) return fail(cat(what, " must be an object"));
    const std::string_view name = what.substr(what.find(' ') + 1);
    const std::string missing_key = cat("the ", name, " has no integer \"key\"");
    const json* k = member(v, "key");
    if (k == nullptr) return fail(missing_key);
    auto key_read = key(*k, missing_key);
    if (!key_read) return fail(key_read.error());
    const json* rows = member(v, "rows");
    if (rows == nullptr || !rows->is_array()) return fail(cat("the ", name, " has no \"rows\" array"));
    if (rows->size() > max) return fail(cat("the ", name, " has ", rows->size(), " ", entries, "; the maximum is ", max));
    return SetHead{*key_read, rows};
  }

  TextResult<RowSet> row_set(const json& v) {
    if (spec_.variable) {
      return fail(cat(label_, " has variable-length records; a row set would drop the points it does not describe"));
    }
    auto head = set_head(v, "a row set", "rows", kOverlayMaxEntries);
    if (!head) return fail(head.error());
    const json* rows = head->rows;
    RowSet out{head->key, {}};
    out.rows.reserve(rows->size());
    for (std::size_t i = 0; i < rows->size(); ++i) {
      auto r = row((*rows)[i], out.key);
      if (!r) return fail(cat("row ", i, ": ", r.error()));
      out.rows.push_back(std::move(*r));
    }
    return out;
  }

  TextResult<OutlineSet> outline_set(const json& v) {
    if (!spec_.variable) return fail(cat(label_, " has fixed-size records; it has no outline points"));
    auto head = set_head(v, "an outline set", "polygons", kOutlineMaxRows);
    if (!head) return fail(head.error());
    const json* rows = head->rows;
    OutlineSet out{head->key, {}};
    std::vector<std::int64_t> ids;
    for (std::size_t i = 0; i < rows->size(); ++i) {
      const json& entry = (*rows)[i];
      auto r = row(entry, out.key);
      if (!r) return fail(cat("row ", i, ": ", r.error()));
      const std::int64_t* id = nullptr;
      const FieldSet* shadow = nullptr;
      for (const FieldSet& fs : r->fields) {
        if (fs.name == "Count") return fail(cat("row ", i, ": \"Count\" is derived from points and may not be set"));
        if (fs.name == "OutlineID") id = std::get_if<std::int64_t>(&fs.value);
        if (fs.name == "bCastShadow") shadow = &fs;
      }
      if (id == nullptr) return fail(cat("row ", i, ": \"OutlineID\" must be an integer in 1..=", kOutlineMaxRows));
      if (*id < 1 || *id > static_cast<std::int64_t>(kOutlineMaxRows)) {
        return fail(cat("row ", i, ": OutlineID ", *id, " is outside 1..=", kOutlineMaxRows));
      }
      for (std::int64_t seen : ids) {
        if (seen == *id) return fail(cat("row ", i, ": OutlineID ", *id, " appears twice"));
      }
      ids.push_back(*id);
      if (shadow != nullptr) {
        const auto* s = std::get_if<std::int64_t>(&shadow->value);
        if (s == nullptr || (*s != 0 && *s != 1)) return fail(cat("row ", i, ": \"bCastShadow\" must be 0 or 1"));
      }
      const json* points = entry.is_object() ? member(entry, "points") : nullptr;
      if (points == nullptr || !points->is_array()) return fail(cat("row ", i, ": \"points\" must be an array"));
      if (points->size() < kOutlineMinPoints || points->size() > kOutlineMaxPoints) {
        return fail(cat("row ", i, ": ", points->size(), " points; the range is ", kOutlineMinPoints, "..=", kOutlineMaxPoints));
      }
      OutlineRow outline{std::move(*r), {}};
      outline.points.reserve(points->size());
      for (std::size_t j = 0; j < points->size(); ++j) {
        const json& p = (*points)[j];
        if (!p.is_array()) return fail(cat("row ", i, " point ", j, ": expected [x, y]"));
        if (p.size() != 2) return fail(cat("row ", i, " point ", j, ": expected exactly [x, y]"));
        std::int16_t xy[2] = {0, 0};
        for (std::size_t c = 0; c < 2; ++c) {
          auto n = p[c].is_number() ? signed_integer(p[c]) : std::nullopt;
          if (!n) return fail(cat("row ", i, " point ", j, ": coordinate ", c, " is not an integer"));
          if (*n < -32768 || *n > 32767) {
            return fail(cat("row ", i, " point ", j, ": coordinate ", *n, " is outside -32768..=32767"));
          }
          xy[c] = static_cast<std::int16_t>(*n);
        }
        outline.points.push_back(OutlinePoint{xy[0], xy[1]});
      }
      out.rows.push_back(std::move(outline));
    }
    return out;
  }

 private:
  // The first field of the main list whose name or an alias matches
  // ignoring ASCII case, else the same in the older list.
  const Field* field(const std::string& name) {
    if (auto it = cache_.find(name); it != cache_.end()) return it->second;
    const Field* found = nullptr;
    for (const auto* list : {&spec_.fields, &spec_.older_fields}) {
      for (const Field& f : *list) {
        bool match = rw_data::names_match(f.name, name);
        for (std::size_t a = 0; !match && a < f.aliases.size(); ++a) match = rw_data::names_match(f.aliases[a], name);
        if (match) {
          found = &f;
          break;
        }
      }
      if (found != nullptr) break;
    }
    // A miss ends the read, so the cache holds matches and at most one miss.
    cache_.emplace(name, found);
    return found;
  }

  const rw_data::TableSpec& spec_;
  KeyKind kind_;
  std::string label_;
  std::unordered_map<std::string, const Field*> cache_;
};

}  // namespace

std::string TextOverlay::file_name(std::uint16_t chunk) { return cat(chunk, ".json"); }

TextResult<TextOverlay> TextOverlay::parse(std::uint16_t chunk, std::span<const std::uint8_t> bytes) {
  auto doc = detail::parse_json(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!doc) return fail(cat("chunk ", chunk, ": not valid JSON: ", doc.error()));
  json& top = *doc;
  if (!top.is_object()) return fail(cat("chunk ", chunk, ": the overlay must be a single JSON object"));
  if (const json* declared = member(top, "chunk")) {
    auto d = non_negative(*declared);
    if (!d) return fail(cat("chunk ", chunk, ": \"chunk\" must be an integer"));
    if (*d != chunk) return fail(cat("chunk ", chunk, ": the file declares \"chunk\": ", *d, ", which is not its own id"));
  }
  const rw_data::TableSpec* spec = rw_data::fields::spec(chunk);
  if (spec == nullptr) return fail(cat("chunk ", chunk, ": no field map, so no row of it can be addressed by name"));
  const auto [identity, kind] = overlay::identity_key(chunk);
  if (kind == KeyKind::None) {
    return fail(cat("chunk ", chunk, " (", spec->name, "): its first field is not an integer, so it has no row key"));
  }

  static constexpr std::string_view kLists[] = {"rows", "row_sets", "append_rows", "outline_sets"};
  // Each entry is released once read, so the document and the overlay do
  // not both stand whole in memory.
  json* lists[4] = {};
  std::size_t total = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    auto it = top.find(kLists[i]);
    lists[i] = it == top.end() || it->is_null() ? nullptr : &*it;
    if (lists[i] != nullptr && !lists[i]->is_array()) return fail(cat("chunk ", chunk, ": \"", kLists[i], "\" is not an array"));
    if (lists[i] != nullptr) total += lists[i]->size();
  }
  const auto& [rows, row_sets, append_rows, outline_sets] = lists;
  if (rows == nullptr && row_sets == nullptr && append_rows == nullptr && outline_sets == nullptr) {
    return fail(cat("chunk ", chunk, ": the overlay has no \"rows\", \"row_sets\" or \"outline_sets\" array"));
  }
  Reader reader(chunk, *spec, kind);
  if (spec->variable && (rows != nullptr || append_rows != nullptr)) {
    return fail(cat(reader.label(), " has variable-length records; use \"outline_sets\" so every record carries its points"));
  }
  if (!spec->variable && outline_sets != nullptr) {
    return fail(cat(reader.label(), " has fixed-size records; \"outline_sets\" is only for an outline chunk"));
  }
  if (total > kOverlayMaxEntries) return fail(cat("chunk ", chunk, ": ", total, " rows; the maximum is ", kOverlayMaxEntries));

  TextOverlay out;
  out.chunk = chunk;
  // Keys of "rows" and of the sets, so the clash checks cost one look-up each.
  std::unordered_set<std::uint64_t> row_keys;
  std::unordered_set<std::uint64_t> set_keys;
  if (rows != nullptr) {
    out.rows.reserve(rows->size());
    for (std::size_t i = 0; i < rows->size(); ++i) {
      auto r = reader.row((*rows)[i], std::nullopt);
      if (!r) return fail(cat("chunk ", chunk, " row ", i, ": ", r.error()));
      (*rows)[i] = nullptr;
      row_keys.insert(r->key);
      out.rows.push_back(std::move(*r));
    }
  }
  if (row_sets != nullptr) {
    out.row_sets.reserve(row_sets->size());
    for (std::size_t i = 0; i < row_sets->size(); ++i) {
      auto s = reader.row_set((*row_sets)[i]);
      if (!s) return fail(cat("chunk ", chunk, " row_set ", i, ": ", s.error()));
      (*row_sets)[i] = nullptr;
      if (row_keys.contains(s->key)) {
        return fail(cat("chunk ", chunk, ": key ", s->key, " is addressed by both \"rows\" and \"row_sets\""));
      }
      if (!set_keys.insert(s->key).second) return fail(cat("chunk ", chunk, ": key ", s->key, " appears in \"row_sets\" twice"));
      out.row_sets.push_back(std::move(*s));
    }
  }
  if (append_rows != nullptr) {
    out.append_rows.reserve(append_rows->size());
    for (std::size_t i = 0; i < append_rows->size(); ++i) {
      auto r = reader.row((*append_rows)[i], std::nullopt);
      if (!r) return fail(cat("chunk ", chunk, " append row ", i, ": ", r.error()));
      (*append_rows)[i] = nullptr;
      out.append_rows.push_back(std::move(*r));
    }
  }
  if (outline_sets != nullptr) {
    std::unordered_set<std::uint64_t> outline_keys;
    out.outline_sets.reserve(outline_sets->size());
    for (std::size_t i = 0; i < outline_sets->size(); ++i) {
      auto s = reader.outline_set((*outline_sets)[i]);
      if (!s) return fail(cat("chunk ", chunk, " outline_set ", i, ": ", s.error()));
      if (row_keys.contains(s->key) || set_keys.contains(s->key)) {
        return fail(cat("chunk ", chunk, ": key ", s->key, " is addressed by both a fixed-row form and \"outline_sets\""));
      }
      if (!outline_keys.insert(s->key).second) {
        return fail(cat("chunk ", chunk, ": key ", s->key, " appears in \"outline_sets\" twice"));
      }
      out.outline_sets.push_back(std::move(*s));
    }
  }
  return out;
}

namespace overlay {

unsigned key_width(KeyKind kind) noexcept {
  switch (kind) {
    case KeyKind::U8:
      return 1;
    case KeyKind::U16:
      return 2;
    case KeyKind::U32:
      return 4;
    default:
      return 0;
  }
}

std::uint64_t key_max(KeyKind kind) noexcept {
  const unsigned w = key_width(kind);
  return w == 0 ? 0 : (std::uint64_t{1} << (8 * w)) - 1;
}

std::pair<std::string_view, KeyKind> identity_key(std::uint16_t table_id) noexcept {
  const rw_data::TableSpec* spec = rw_data::fields::spec(table_id);
  if (spec == nullptr || spec->fields.empty()) return {{}, KeyKind::None};
  const Field& first = spec->fields.front();
  switch (first.kind) {
    case FieldKind::U8:
      return {first.name, KeyKind::U8};
    case FieldKind::U16:
      return {first.name, KeyKind::U16};
    case FieldKind::U32:
      return {first.name, KeyKind::U32};
    default:
      return {{}, KeyKind::None};
  }
}

std::optional<std::string_view> identity_field(std::uint16_t table_id) noexcept {
  auto [name, kind] = identity_key(table_id);
  if (kind == KeyKind::None) return std::nullopt;
  return name;
}

rw_core::Status write_value(std::span<std::uint8_t> record, std::size_t offset, FieldKind kind, std::size_t size,
                            const FieldValue& value) {
  std::uint8_t scratch[8] = {};
  std::span<const std::uint8_t> out;
  if (const auto* t = std::get_if<TextValue>(&value)) {
    out = t->bytes;
  } else if (const auto* b = std::get_if<BytesValue>(&value)) {
    out = b->bytes;
  } else if (const auto* f = std::get_if<float>(&value)) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, f, 4);
    for (int i = 0; i < 4; ++i) scratch[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    out = std::span<const std::uint8_t>(scratch, 4);
  } else {
    const auto v = static_cast<std::uint64_t>(std::get<std::int64_t>(value));
    std::size_t n = 4;
    switch (kind) {
      case FieldKind::U8:
      case FieldKind::I8:
        n = 1;
        break;
      case FieldKind::U16:
      case FieldKind::I16:
        n = 2;
        break;
      case FieldKind::Text:
      case FieldKind::Bytes:
        n = size >= 1 && size <= 8 ? size : 0;
        break;
      default:
        break;
    }
    for (std::size_t i = 0; i < n; ++i) scratch[i] = static_cast<std::uint8_t>(v >> (8 * i));
    out = std::span<const std::uint8_t>(scratch, n);
  }
  if (offset > std::numeric_limits<std::size_t>::max() - out.size()) {
    return rw_core::Error(rw_core::ErrorKind::Internal, "field offset overflow");
  }
  if (offset + out.size() > record.size()) return rw_core::Error(rw_core::ErrorKind::Schema, "field outside the record");
  if (!out.empty()) std::memcpy(record.data() + offset, out.data(), out.size());
  return {};
}

}  // namespace overlay
}  // namespace rw_mod
