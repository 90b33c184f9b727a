#include "rw/config/parse.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>

#include "rw/core/text.hpp"
#include "rw/install/env.hpp"

namespace rw_config::parse {

using rw_core::cat;
using rw_install::ascii_lower;
using rw_install::trim;

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// The part of a line before its first "#" or ";" that stands outside double quotes.
std::string_view cut_comment(std::string_view line) {
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (!quoted && (line[i] == '#' || line[i] == ';')) return line.substr(0, i);
  }
  return line;
}

enum class Number { Ok, NotNumber, NotFinite };

// A decimal float: optional sign, digits with an optional fraction (or a
// fraction alone), optional exponent; or inf, infinity, nan.
Number read_f32(std::string_view text, float& out) {
  std::string_view body = text;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) body.remove_prefix(1);
  const std::string word = ascii_lower(body);
  if (word == "inf" || word == "infinity" || word == "nan") return Number::NotFinite;
  std::size_t i = 0, int_digits = 0, frac_digits = 0;
  while (i < body.size() && digit(body[i])) ++i, ++int_digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && digit(body[i])) ++i, ++frac_digits;
  }
  if (int_digits + frac_digits == 0) return Number::NotNumber;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < body.size() && digit(body[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return Number::NotNumber;
  }
  if (i != body.size()) return Number::NotNumber;
  const std::string copy(text);
  errno = 0;
  const float v = std::strtof(copy.c_str(), nullptr);
  if (!std::isfinite(v)) return Number::NotFinite;
  out = v;
  return Number::Ok;
}

bool read_int(std::string_view text, std::int64_t& out) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  std::uint64_t v = 0;
  const std::uint64_t limit = negative ? 9223372036854775808ull : 9223372036854775807ull;
  for (char c : text) {
    if (!digit(c)) return false;
    const auto d = static_cast<std::uint64_t>(c - '0');
    if (v > (limit - d) / 10) return false;
    v = v * 10 + d;
  }
  out = negative ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v);
  return true;
}

std::optional<bool> read_bool(std::string_view text) {
  const std::string w = ascii_lower(text);
  if (w == "1" || w == "on" || w == "yes" || w == "true") return true;
  if (w == "0" || w == "no" || w == "off" || w == "false") return false;
  return std::nullopt;
}

std::string number_reason(Number n, std::string_view piece) {
  return n == Number::NotFinite ? cat("\"", piece, "\" is not a finite number") : cat("\"", piece, "\" is not a number");
}

// The value for the key, or the reason it was refused.
std::variant<values::Value, std::string> read_value(const keys::Key& key, std::string_view text) {
  switch (key.kind) {
    case keys::Kind::F32: {
      float v = 0;
      if (Number n = read_f32(text, v); n != Number::Ok) return number_reason(n, text);
      if (auto p = values::range_problem(key, v, text); !p.empty()) return p;
      return values::Value(v);
    }
    case keys::Kind::F32List: {
      std::vector<float> list;
      std::size_t start = 0;
      while (true) {
        const std::size_t comma = text.find(',', start);
        std::string_view piece = trim(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
        float v = 0;
        if (Number n = read_f32(piece, v); n != Number::Ok) return number_reason(n, piece);
        list.push_back(v);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
      }
      const std::size_t want = key.default_value.list.size();
      if (list.size() != want)
        return cat("expects ", want, " comma-separated number", want == 1 ? "" : "s", ", got ", list.size());
      return values::Value(std::move(list));
    }
    case keys::Kind::Int: {
      std::int64_t v = 0;
      if (!read_int(text, v)) return cat("\"", text, "\" is not a whole number");
      if (auto p = values::range_problem(key, static_cast<double>(v), text); !p.empty()) return p;
      return values::Value(v);
    }
    case keys::Kind::Bool: {
      if (auto b = read_bool(text)) return values::Value(*b);
      return cat("\"", text, "\" is not true/false (or on/off, 1/0)");
    }
    case keys::Kind::Text: {
      std::string_view v = text;
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
      if (v.empty()) return std::string("empty text");
      return values::Value(std::string(v));
    }
  }
  return std::string("unknown kind");
}

std::string section_list() {
  std::string out;
  for (std::size_t i = 0; i < keys::kSectionCount; ++i) {
    if (i) out += ", ";
    out += keys::section_name(static_cast<keys::Section>(i));
  }
  return out;
}

}  // namespace

Parsed parse_layer_in(std::string_view text, std::span<const keys::KeyList> lists) {
  Parsed out;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::map<const keys::Key*, std::uint64_t> first_line;
  std::uint64_t number = 0;
  rw_install::for_each_line(text, [&](std::string_view raw) {
    const std::uint64_t line = ++number;
    auto problem = [&](std::string message) { out.problems.push_back(Problem{std::move(message), line}); };
    const std::string_view content = trim(cut_comment(raw));
    if (content.empty()) return;
    const auto eq = content.find('=');
    if (eq == std::string_view::npos) return problem(cat("\"", content, "\" is not `section.key = value`"));
    const std::string_view key_part = trim(content.substr(0, eq));
    const auto dot = key_part.find('.');
    if (dot == std::string_view::npos)
      return problem(cat("\"", key_part, "\" has no section; write it as `section.key`, for example `camera.ease_seconds`"));
    const std::string_view section_text = key_part.substr(0, dot);
    const auto section = keys::parse_section(section_text);
    if (!section) return problem(cat("unknown section \"", section_text, "\"; the sections are ", section_list()));
    const std::string name = ascii_lower(trim(key_part.substr(dot + 1)));
    const keys::Key* key = keys::find_in(lists, *section, name);
    if (key == nullptr)
      return problem(cat("unknown key \"", keys::section_name(*section), ".", name, "\"; see docs/CONFIG-REFERENCE.md"));
    auto value = read_value(*key, trim(content.substr(eq + 1)));
    if (auto* reason = std::get_if<std::string>(&value)) return problem(cat("\"", key->path(), "\": ", *reason));
    if (auto [it, fresh] = first_line.emplace(key, line); !fresh)
      problem(cat("\"", key->path(), "\" is already given on line ", it->second, "; this value wins"));
    out.settings.push_back(Setting{key, std::move(std::get<values::Value>(value)), line});
  });
  return out;
}

}  // namespace rw_config::parse
