#include "rw/core/debug.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "rw/core/text.hpp"

namespace rw_core::debug {
namespace {

// Decodes one UTF-8 sequence at text[i]; an invalid byte decodes as U+FFFD and
// consumes one byte.
char32_t next_char(std::string_view text, std::size_t& i) {
  auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len = 0;
  char32_t c = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    c = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    c = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    c = b0 & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  if (i + len > text.size()) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k < len; ++k) {
    auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    c = (c << 6) | (b & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += len;
  return c;
}


// Characters that print as \u{...}: controls, format characters, combining
// marks, separators other than the plain space, and non-characters.
bool needs_unicode_escape(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  if (c == 0xAD) return true;                                       // soft hyphen
  if (c >= 0x300 && c <= 0x36F) return true;                        // combining diacritics
  if (c == 0x34F || c == 0x61C || c == 0x180E) return true;
  if (c >= 0x1AB0 && c <= 0x1AFF) return true;                      // combining extended
  if (c >= 0x1DC0 && c <= 0x1DFF) return true;                      // combining supplement
  if (c >= 0x2000 && c <= 0x200F) return c >= 0x200B;               // zero-width and marks
  if (c >= 0x2028 && c <= 0x202E) return true;                      // separators, bidi
  if (c >= 0x2060 && c <= 0x206F) return true;                      // invisible operators
  if (c >= 0x20D0 && c <= 0x20FF) return true;                      // combining for symbols
  if (c >= 0xFE00 && c <= 0xFE0F) return true;                      // variation selectors
  if (c >= 0xFE20 && c <= 0xFE2F) return true;                      // combining half marks
  if (c == 0xFEFF || c == 0xFFF9 || c == 0xFFFA || c == 0xFFFB) return true;
  if ((c & 0xFFFE) == 0xFFFE) return true;                          // non-characters
  if (c >= 0xE000 && c <= 0xF8FF) return true;                      // private use
  if (c >= 0xF0000) return true;                                    // supplementary private use
  if (c >= 0xE0000 && c <= 0xE0FFF) return true;                    // tags, selectors
  return false;
}

// Writes the escaped form of c; plain characters go out as their UTF-8 bytes.
void escape_char(detail::Emit out, char32_t c, bool in_string) {
  switch (c) {
    case U'\0': out("\\0"); return;
    case U'\t': out("\\t"); return;
    case U'\r': out("\\r"); return;
    case U'\n': out("\\n"); return;
    case U'\\': out("\\\\"); return;
    case U'"':
      out(in_string ? "\\\"" : "\"");
      return;
    case U'\'':
      out(in_string ? "'" : "\\'");
      return;
    default: break;
  }
  if (needs_unicode_escape(c)) {
    char buf[16];
    int n = std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
    out(std::string_view(buf, static_cast<std::size_t>(n)));
    return;
  }
  std::string utf8;
  rw_core::append_utf8(utf8, c);
  out(utf8);
}

// Whether the byte stands for itself in a quoted string.
bool plain_byte(unsigned char b) { return b >= 0x20 && b < 0x7F && b != '"' && b != '\\'; }

// Shortest round-trip digits of a finite, non-zero magnitude: the digit string
// and the decimal exponent of its first digit (value = d.ddd x 10^exp).
template <class F>
void shortest(F value, std::string& digits, int& exp) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
  auto e = s.find('e');
  std::string_view mant = s.substr(0, e);
  digits.clear();
  for (char ch : mant)
    if (ch != '.') digits += ch;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  int x = 0;
  std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), x);
  exp = x;
}

void write_decimal(std::string& out, const std::string& digits, int exp, bool force_fraction) {
  const int n = static_cast<int>(digits.size());
  if (exp >= 0) {
    if (n <= exp + 1) {
      out += digits;
      out.append(static_cast<std::size_t>(exp + 1 - n), '0');
      if (force_fraction) out += ".0";
    } else {
      out.append(digits, 0, static_cast<std::size_t>(exp + 1));
      out += '.';
      out.append(digits, static_cast<std::size_t>(exp + 1));
    }
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(-exp - 1), '0');
    out += digits;
  }
}

template <class F>
void format_float(std::string& out, F value, bool debug_form) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::signbit(value)) out += '-';
  if (std::isinf(value)) {
    out += "inf";
    return;
  }
  F mag = std::fabs(value);
  if (mag == 0) {
    out += debug_form ? "0.0" : "0";
    return;
  }
  std::string digits;
  int exp = 0;
  shortest(mag, digits, exp);
  if (debug_form && (mag < static_cast<F>(1e-4) || mag >= static_cast<F>(1e16))) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'e';
    out += std::to_string(exp);
    return;
  }
  write_decimal(out, digits, exp, debug_form);
}

}  // namespace

namespace detail {

void write_str(Emit out, std::string_view text) {
  out("\"");
  std::size_t run = 0;  // start of the pending run of plain bytes
  for (std::size_t i = 0; i < text.size();) {
    if (plain_byte(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    if (run < i) out(text.substr(run, i - run));
    escape_char(out, next_char(text, i), true);
    run = i;
  }
  if (run < text.size()) out(text.substr(run));
  out("\"");
}

void write_char(Emit out, char32_t c) {
  out("'");
  escape_char(out, c, false);
  out("'");
}

void write_float(Emit out, double value, bool single, bool debug_form) {
  std::string text;
  if (single) {
    format_float(text, static_cast<float>(value), debug_form);
  } else {
    format_float(text, value, debug_form);
  }
  out(text);
}

}  // namespace detail

}  // namespace rw_core::debug
